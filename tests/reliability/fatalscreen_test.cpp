// The screen a batch run leaves when the fatal path strikes in the middle of
// its report, after the report window has scrolled many lines (answers with
// line breaks among them): the window's last lines under the error box, as
// the lasting rows on standard error. The rows are those the program left
// when it drew every line into the screen as it printed it; a run no
// terminal sees now holds the window's rows and draws them only before the
// box goes up.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "tests/reliability/relfixture.h"

namespace {

struct ScreenCase {
  const char* label;
  int page;              // the answer file's page exchanged with the next one
  const char* lasting;   // standard error, the box's date and time masked
};

// The demo's files with two pages of the answer file exchanged: the keyed
// reads of the questionnaire's answers find damage there (status 2).
void damaged(const testcommon::TempDir& dir, int page) {
  auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/mkdemo", dir.path()}, "/");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string path = dir.file("qorpnqa2.dat");
  std::string bytes = testcommon::readfile(path);
  constexpr size_t size = 4096;
  size_t at = size_t(page) * size;
  ASSERT_GE(bytes.size(), at + 2 * size);
  std::string one = bytes.substr(at, size);
  bytes.replace(at, size, bytes.substr(at + size, size));
  bytes.replace(at + size, size, one);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FatalScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FatalScreen, LastingRowsShowTheWindowsLastLinesUnderTheBox) {
  testcommon::TempDir dir;
  damaged(dir, GetParam().page);
  auto r = testcommon::runprocess({reltest::rodazir(), "/q", "SYSOP", "APPRECIATION", "SURVEY", "/f", "rep.txt"},
                                  dir.path(), "", {"TERM=dumb", "LANG=C.UTF-8"});
  ASSERT_FALSE(r.timedout);
  EXPECT_EQ(r.status, 90) << r.err;
  std::string shown = std::regex_replace(r.err, std::regex("[0-9]{2}-[A-Z]{3}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"),
                                         "DD-MON-YY HH:MM:SS");
  EXPECT_EQ(shown, GetParam().lasting);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FatalScreen,
    ::testing::Values(ScreenCase{"sixtieth", 60, R"(╓─────────────────────────────────────────────────────────────────────────────╖
║ Questionnaire Summary Report for Questionnaire "SYSOP APPRECIATION SURVEY"  ║
╟─────────────────────────────────────────────────────────────────────────────╢
║ Question #3: C. Maybe later                                                 ║
║                                                                             ║
║ Answers for User-ID "Mike Ortiz":                                           ║
║                                                                             ║
║ Question #1: C. Not very helpful                                            ║
║ Quest█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█    ║
║ Quest█ █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█ █    ║
║      █ █  DD-MON-YY HH:MM:SS                                         █ █    ║
║ Answe█ █  BTRIEVE OBTAIN ERROR 2 ON FILE "qorpnqa2.dat"              █ █    ║
║      █ █                                                             █ █    ║
║ Quest█ █                                                             █ █    ║
║ Quest█ █  Unexpected exit, no recovery method supplied...            █ █    ║
║ and a█ █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█ █    ║
║ Quest█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█    ║
║                                                                             ║
║ Answers for User-ID "Pat Reyes":                                            ║
║                                                                             ║
║ Question #1: A. Very helpful                                                ║
║ Question #2: Nothing, keep it up!                                           ║
║                                                                             ║
╙─────────────────────────────────────────────────────────────────────────────╜
rodazir: BTRIEVE OBTAIN ERROR 2 ON FILE "qorpnqa2.dat" (status 90)
)"},
                      ScreenCase{"hundredTwentieth", 120, R"(╓─────────────────────────────────────────────────────────────────────────────╖
║ Questionnaire Summary Report for Questionnaire "SYSOP APPRECIATION SURVEY"  ║
╟─────────────────────────────────────────────────────────────────────────────╢
║                                                                             ║
║ Answers for User-ID "Fran Hill":                                            ║
║                                                                             ║
║ Question #1: B. Helpful                                                     ║
║ Question #2: Nothing, keep it up!                                           ║
║ Quest█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█    ║
║      █ █▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█ █    ║
║ Answe█ █  DD-MON-YY HH:MM:SS                                         █ █    ║
║      █ █  BTRIEVE QUERY ERROR 2 ON FILE "qorpnqa2.dat"               █ █    ║
║ Quest█ █                                                             █ █    ║
║ Quest█ █                                                             █ █    ║
║ Quest█ █  Unexpected exit, no recovery method supplied...            █ █    ║
║      █ █▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█ █    ║
║ Answe█▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄█    ║
║                                                                             ║
║ Question #1: C. Not very helpful                                            ║
║ Question #2: More file areas                                                ║
║ and a faster modem line.                                                    ║
║ Question #3: A. Yes                                                         ║
║                                                                             ║
╙─────────────────────────────────────────────────────────────────────────────╜
rodazir: BTRIEVE QUERY ERROR 2 ON FILE "qorpnqa2.dat" (status 90)
)"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
