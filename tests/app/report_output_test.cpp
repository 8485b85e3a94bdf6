// The report destination on the headless display: rprintf to console and
// stream, long lines, the paging prompt, the stamp line, stream replacement.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "app/reportout.h"
#include "platform/headless.h"
#include "screen/console.h"
#include "screen/cells.h"

namespace {

class ReportOutput : public testing::Test {
 protected:
  static void SetUpTestSuite() { platform::startheadless(); }

  void SetUp() override {
    platform::headlessreset();
    // With this setting an empty key queue reads as ESC, so a prompt without a queued key does not
    // wait.
    platform::headlessinput(-1);
    scrinit();
    scrclear(nullptr, 7);
    setwindow(nullptr, 0, 0, 79, 24, 1);
    locate(0, 0);
    setattr(0x1F);
    stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    rout = {0, 0, -1, stream, "", ""};
  }
  void TearDown() override {
    scrclear(nullptr, 7);  // nothing left for the display to print at exit
    // rout must let go of the temporary stream before it is closed, or it would keep a dangling
    // pointer into the next test.
    rout.stream = stdout;
    fclose(stream);
    scrdone();
  }
  // Everything written to the stream so far.
  std::string written() {
    // The flush comes before the rewind so that buffered text is read too. Reading up to end of
    // file leaves the position at the end, where later output is appended.
    fflush(stream);
    std::string s;
    rewind(stream);
    int c;
    while ((c = fgetc(stream)) != EOF) s += char(c);
    return s;
  }
  FILE* stream = nullptr;
};

TEST_F(ReportOutput, ScreenOnlyWhenToFileIsOff) {
  EXPECT_EQ(rprintf("abc %d", 5), 5);
  EXPECT_EQ(written(), "");
  EXPECT_EQ(platform::rowtext(0), "abc 5");
  // Each cell is a character byte followed by its attribute byte, so offset 1 is the colour of the
  // first cell, as set in SetUp.
  EXPECT_EQ(scrpeek(1), 0x1F);
}

TEST_F(ReportOutput, SameTextToStreamAndConsole) {
  rout.tofile = 1;
  rprintf("\nQuestion #%d: %s\n", 3, "x\ny");
  EXPECT_EQ(written(), "\nQuestion #3: x\ny\n");
  EXPECT_EQ(platform::rowtext(1), "Question #3: x");
  EXPECT_EQ(platform::rowtext(2), "y");
}

TEST_F(ReportOutput, LinesLongerThanTheBufferAreWrittenWhole) {
  rout.tofile = 1;
  for (size_t len : {1023u, 1024u, 1990u, 3000u, 9000u}) {
    SCOPED_TRACE(len);
    // Rewinding first flushes what is pending and puts the next print at offset 0; the truncation
    // then drops the previous round's text.
    rewind(stream);
    ASSERT_EQ(ftruncate(fileno(stream), 0), 0);
    std::string text(len, 'x');
    text += "TAIL";
    scrclear(nullptr, 7);
    locate(0, 0);
    // The lengths keep "TAIL" on one row of 80 columns: 1023 + 4 = 1027 is 12 full rows and 67
    // characters. The 3004 and 9004 characters of the last two rounds exceed the 2000 cells and
    // scroll.
    EXPECT_EQ(rprintf("%s", text.c_str()), int(len + 4));
    EXPECT_EQ(written(), text);
    // The echo ends with the tail at the cursor's row, whatever scrolled.
    std::string row = platform::rowtext(cury());
    ASSERT_GE(row.size(), 4u);
    EXPECT_EQ(row.substr(row.size() - 4), "TAIL");
  }
}

TEST_F(ReportOutput, PauseAnyKeyResetsCountAndCursor) {
  platform::queuekey('x');
  locate(5, 7);
  rout.count = 9;
  EXPECT_EQ(rpause(0), 1);
  EXPECT_EQ(rout.count, -1);
  EXPECT_EQ(curx(), 5);
  EXPECT_EQ(cury(), 7);
  for (int c = 18; c <= 62; c++) {
    // Row 23, column 18 is at (1840 + 18) * 2 = 3716, with its attribute at 3717.
    EXPECT_EQ(scrpeek(int16_t((23 * 80 + c) * 2)), 196) << c;
    EXPECT_EQ(scrpeek(int16_t((23 * 80 + c) * 2 + 1)), 0x1B) << c;
  }
  EXPECT_EQ(scrpeek(int16_t((23 * 80 + 63) * 2)), ' ');
}

// On ESC rpause returns 0 and restores nothing: the count stays 9 and the cursor stays just past
// the border's last column, 62.
TEST_F(ReportOutput, PauseEscKeepsCountAndCursorOnTheBorder) {
  platform::queuekey(27);
  locate(5, 7);
  rout.count = 9;
  EXPECT_EQ(rpause(1), 0);
  EXPECT_EQ(rout.count, 9);
  EXPECT_EQ(curx(), 63);
  EXPECT_EQ(cury(), 23);
}

TEST_F(ReportOutput, StampIsDateAndTime) {
  // The stamp reaches the stream although SetUp leaves tofile at 0.
  rstamp();
  std::regex form("[01][0-9]/[0-3][0-9]/[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\n");
  EXPECT_TRUE(std::regex_match(written(), form)) << written();
}

TEST_F(ReportOutput, ReplacedStreamIsClosedStandardOutputNever) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE* first = fdopen(fds[1], "w");
  ASSERT_NE(first, nullptr);
  rout.stream = first;
  rsetstream(stream);
  EXPECT_EQ(rout.stream, stream);
  char buf[4];
  // The read returns 0 only once the last write end is closed; if rsetstream left the old stream
  // open, it would block here.
  EXPECT_EQ(read(fds[0], buf, sizeof buf), 0);  // write end closed: end of file
  close(fds[0]);
  rout.stream = stdout;
  rsetstream(stream);
  EXPECT_NE(fflush(stdout), EOF);
  rout.stream = stream;
  rsetstream(stream);  // the same stream stays open
  EXPECT_NE(fputc('a', stream), EOF);
}

}  // namespace
