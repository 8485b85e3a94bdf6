// Interactive use without a terminal: keys come from standard input, so a
// scripted run can go from the menu to a report file and end at the end of
// its input (read as ESC).
#include <gtest/gtest.h>

#include <string>

#include "tests/app/interactive_fixture.h"
#include "tests/common/process.h"
#include "tests/common/tempdir.h"

namespace {

// Runs rodazir without arguments in dir with the keys on standard input.
testcommon::ProcessResult run(const std::string& dir, const std::string& keys) {
  return testcommon::runprocess({RODAZIR_BIN_DIR "/rodazir"}, dir, keys,
                                {"LANG=C.UTF-8", "TERM=dumb"}, 60000);
}

// The files of dir are those of before plus the one report file.
void expectonly(const std::map<std::string, std::string>& before, const std::string& dir,
                const std::string& report) {
  std::map<std::string, std::string> after = testcommon::snapshot(dir);
  EXPECT_EQ(after.size(), before.size() + 1);
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name;
  EXPECT_TRUE(after.count(report)) << report;
}

// User-ID, the second entry of the user's list, the file destination: the
// user report in the file, then the end of input ends the program.
TEST(InteractiveHeadless, ScriptedUserReportToFile) {
  testcommon::TempDir dir;
  pqdata::build(dir.path(), interactive_fixture::standard());
  auto before = testcommon::snapshot(dir.path());
  auto r = run(dir.path(), "\rjohn doe\r\x1b[B\r3\ru.txt\rx");
  EXPECT_FALSE(r.timedout);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("u.txt"),
            "\r\nUser Report for \"John Doe\", Questionnaire ALPHA QUEST:\r\n"
            "\r\nAnswer for Question #1: John\r\n");
  expectonly(before, dir.path(), "u.txt");
}

// Polls list, first poll, file destination, two paging prompts answered.
TEST(InteractiveHeadless, ScriptedPollReportToFile) {
  testcommon::TempDir dir;
  pqdata::build(dir.path(), interactive_fixture::standard());
  auto before = testcommon::snapshot(dir.path());
  auto r = run(dir.path(), "\x1b[B\r\r3\rp.txt\r  ");
  EXPECT_FALSE(r.timedout);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string report = dir.read("p.txt");
  EXPECT_EQ(report.rfind("\r\nReport for Poll 'APPLE POLL':\r\n\r\nQuestion #1 (4 responses):\r\n", 0), 0u)
      << report;
  EXPECT_NE(report.find("\r\nQuestion #3 (2 responses):\r\nPeel it?\r\n"), std::string::npos);
  expectonly(before, dir.path(), "p.txt");
}

}  // namespace
