// The report destination of batch runs, in this process on the headless
// display: file, device names with the file notice, printer notice, screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "app/batch.h"
#include "app/reportout.h"
#include "platform/headless.h"
#include "screen/cells.h"
#include "tests/common/tempdir.h"

namespace {

// Each test gets a fresh working directory, a cleared screen and a reset rout, then calls
// batchdest with an option text and checks its return value, the fields of rout and the screen
// cells. Relative report names land in the temporary directory. TearDown has to put back the
// report stream, screen and working directory, because the whole process shares them.
class BatchDest : public testing::Test {
 protected:
  static void SetUpTestSuite() { platform::startheadless(); }

  void SetUp() override {
    platform::headlessinput(-1);
    scrinit();
    scrclear(nullptr, 7);
    // The 5 and 3 differ from the 17, 0 and -1 that some options set, so a field left alone can be
    // told from one written.
    rout = {0, 5, 3, stdout, "", ""};
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override {
    scrclear(nullptr, 7);  // nothing left for the display to print at exit
    if (rout.stream != stdout) fclose(rout.stream);
    rout.stream = stdout;
    scrdone();
    EXPECT_EQ(chdir(home), 0);
  }
  // The text of columns c to c + n - 1 of screen row r.
  static std::string screentext(int c, int r, int n) {
    std::string s;
    // A cell takes two bytes, character first: column 27 of row 10 is at (800 + 27) * 2 = 1654,
    // its attribute at 1655.
    for (int i = 0; i < n; i++) s += char(scrpeek(int16_t(((r * 80) + c + i) * 2)));
    return s;
  }
  testcommon::TempDir dir;
  char home[4096] = {};
};

TEST_F(BatchDest, FileGetsTheStampAndKeepsLinesAndCount) {
  char option[] = "freport.TXT";
  EXPECT_EQ(batchdest(option), 1);
  EXPECT_EQ(rout.tofile, 1);
  EXPECT_STREQ(rout.filename, "report.TXT");
  EXPECT_EQ(rout.lines, 5);
  EXPECT_EQ(rout.count, 3);
  rprintf("x\n");
  fflush(rout.stream);
  EXPECT_EQ(dir.read("report.TXT"), "");  // the report takes the name when it is closed whole
  rclose();
  // The stamp line precedes the printed text, and the "\n" given to rprintf must arrive as CR LF.
  std::regex form("[01][0-9]/[0-3][0-9]/[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\r\nx\r\n");
  std::string text = dir.read("report.TXT");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST_F(BatchDest, DeviceNameShowsTheFileNoticeAndStaysOnTheScreen) {
  for (const char* opt : {"FNUL", "fcon", "Faux", "F", "Fno/such/dir/x"}) {
    scrclear(nullptr, 7);
    char option[50];
    std::strcpy(option, opt);
    EXPECT_EQ(batchdest(option), 1) << opt;
    EXPECT_EQ(rout.tofile, 0) << opt;
    EXPECT_EQ(rout.stream, stdout) << opt;
    // The notice holds 0xFF bytes instead of blanks. The literal is split because the A of ACCESS
    // and the F of FILE would otherwise be read as further hex digits.
    EXPECT_EQ(screentext(27, 10, 22), "UNABLE\xFFTO\xFF" "ACCESS\xFF" "FILE!") << opt;
    EXPECT_EQ(scrpeek(int16_t((10 * 80 + 27) * 2 + 1)), 0x4F) << opt;
  }
}

TEST_F(BatchDest, PrinterThatCannotStartShowsTheNotice) {
  testcommon::TempDir empty;
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  std::string oldpath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", empty.path().c_str(), 1);
  char option[] = "p";
  int16_t r = batchdest(option);
  setenv("PATH", oldpath.c_str(), 1);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(rout.tofile, 0);
  EXPECT_EQ(rout.lines, 0);
  EXPECT_EQ(rout.count, -1);
  EXPECT_EQ(screentext(23, 8, 25), "UNABLE\xFFTO\xFF" "ACCESS\xFFPRINTER!");
  EXPECT_EQ(screentext(23, 9, 25), "Press any key to continue");
}

TEST_F(BatchDest, ScreenPresetAndOtherLetters) {
  // A leftover name, so that the check below proves the screen option clears it.
  std::strcpy(rout.filename, "old.txt");
  char screen[] = "s";
  EXPECT_EQ(batchdest(screen), 1);
  EXPECT_EQ(rout.tofile, 0);
  EXPECT_EQ(rout.lines, 17);
  EXPECT_EQ(rout.count, -1);
  EXPECT_STREQ(rout.filename, "");
  // Differs from the preset 17, so a letter that wrongly applied the screen preset would show.
  rout.lines = 4;
  for (const char* opt : {"w", "a", "", "xfile"}) {
    char option[50];
    std::strcpy(option, opt);
    EXPECT_EQ(batchdest(option), 1);
    EXPECT_EQ(rout.lines, 4);
    EXPECT_EQ(rout.tofile, 0);
  }
}

}  // namespace
