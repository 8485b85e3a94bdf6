// The report destination on the headless display: rprintf to console and
// stream, long lines, the paging prompt, the stamp line, stream replacement.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "app/reportout.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/textstream.h"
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

// Report lines to a report file's own stream are formatted straight into its
// buffer and echoed from there: the file gets every line with CR LF, the
// screen what the echo alone leaves, also for lines that straddle the
// stream's 64 KiB buffer, lines longer than it, and a %c NUL that ends its
// line.
TEST_F(ReportOutput, LinesStraightIntoTheFileStreamLeaveTheSameFileAndScreen) {
  char name[] = "/tmp/rodazir-test-straight-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  std::string expect;
  // Prints the script, to the stream when tofile is set; the screen after
  // each line, hashed.
  auto screenhash = [] {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 4000; ++i) h = (h ^ platform::cells()[i]) * 1099511628211ull;
    return h;
  };
  std::vector<uint64_t> shown;
  auto script = [&](bool tofile) {
    shown.clear();
    scrclear(nullptr, 7);
    setwindow(nullptr, 2, 3, 77, 22, 1);
    locate(2, 3);
    rout.tofile = int16_t(tofile);
    expect.clear();
    for (int i = 0; i < 3000; ++i) {
      setattr(uint8_t(0x1A + i % 5));
      std::string text(size_t(i * 53 % 170), char('a' + i % 26));
      EXPECT_EQ(rprintf("\nLine #%d: %s\n", i + 1, text.c_str()), int(text.size()) + 10 + int(std::to_string(i + 1).size()));
      expect += "\r\nLine #" + std::to_string(i + 1) + ": " + text + "\r\n";
      shown.push_back(screenhash());
      if (i % 700 == 0) {
        rprintf("\n%c ... %-35.35s", 'A' + i % 7, "a choice's text, cut to thirty-five bytes");
        expect += "\r\n" + std::string(1, char('A' + i % 7)) + " ... " + "a choice's text, cut to thirty-five";
        rprintf("%c after a NUL\n", 0);
        rprintf("%2c after a NUL\n", 0);
        expect += " ";
      }
      if (i == 2000) {
        std::string huge(100000, 'h');
        rprintf("%s|\n", huge.c_str());
        expect += huge + "|\r\n";
        shown.push_back(screenhash());
      }
    }
    setwindow(nullptr, 0, 0, 79, 24, 1);
    return std::string(reinterpret_cast<const char*>(platform::cells()), 4000);
  };
  FILE* f = platform::fdstream(fd, "w", true, 0);
  ASSERT_NE(f, nullptr);
  rout.stream = f;
  std::string straight = script(true);
  std::vector<uint64_t> straightshown = shown;
  ASSERT_EQ(fflush(f), 0);
  std::string file;
  char buf[65536];
  ssize_t n;
  for (off_t at = 0; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n) file.append(buf, size_t(n));
  rout.stream = stream;
  fclose(f);
  std::string echoed = script(false);
  EXPECT_TRUE(file == expect) << file.size() << " bytes, expected " << expect.size();
  EXPECT_TRUE(straight == echoed);
  ASSERT_EQ(straightshown.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(straightshown[i], shown[i]) << "after line " << i;
}

// Formats of %d, %c, %% and %s with "-", width and precision are formatted by
// the report output itself: the stream gets vsnprintf's bytes, rprintf
// returns its count, and the screen shows what echoing those bytes in pieces
// of 8,000 shows; also at the 1024-byte line's edge, for the extreme
// numbers, padding past the edge, a null text and the forms left to
// vsnprintf (a %c NUL, which ends the line, is in the test above).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-overflow"
#pragma GCC diagnostic ignored "-Wformat-truncation"
TEST_F(ReportOutput, PlainConversionsGiveTheBytesOfVsnprintf) {
  rout.tofile = 1;
  auto check = [&](const char* format, auto... args) {
    SCOPED_TRACE(format);
    rewind(stream);
    ASSERT_EQ(ftruncate(fileno(stream), 0), 0);
    std::vector<char> want(size_t(snprintf(nullptr, 0, format, args...)) + 1);
    int n = snprintf(want.data(), want.size(), format, args...);
    scrclear(nullptr, 7);
    locate(0, 0);
    setattr(0x1E);
    for (int at = 0; at < n; at += 8000) scrwrite(want.data() + at, n - at < 8000 ? n - at : 8000);
    std::string echoed(reinterpret_cast<const char*>(platform::cells()), 4000);
    int x = curx(), y = cury();
    scrclear(nullptr, 7);
    locate(0, 0);
    EXPECT_EQ(rprintf(format, args...), n);
    EXPECT_EQ(written(), std::string(want.data(), size_t(n)));
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(platform::cells()), 4000) == echoed);
    EXPECT_EQ(curx(), x);
    EXPECT_EQ(cury(), y);
  };
  const char* none = nullptr;
  std::string edge(1010, 'e');
  check("no conversions at all\n");
  check("");
  check("%%d is %d%%, 100%%\n", 42);
  check("%d|%d|%d|%d|%d\n", 0, -7, 123456789, 2147483647, -2147483647 - 1);
  check("\nQuestion #%d: %s\n", 17, "an answer's text");
  check("%s%s%s", "", "a", "");
  check("[%s]\n", none);
  for (int len : {1008, 1009, 1010, 1011, 1012, 1013}) check("%s%d\n", edge.substr(0, size_t(len)).c_str(), 123);
  for (size_t len : {1021u, 1022u, 1023u, 1024u, 1025u}) check("%s", std::string(len, 'f').c_str());
  check("%s|%s\n", edge.c_str(), edge.c_str());
  check("\n%c ... %-35.35s", 'A', "a choice's text longer than thirty-five bytes");
  check(" ... %-35.35s|%-22.22s|%5s|%.3s|%.0s|%-3s|%12.4s\n", "short", "\xdb\xdb\xdd", "ab", "abcdef", "gone", "abcdef",
        "wxyz0123");
  check("%c%c%c|%s\n", 'x', 0xdb, '%', "after");
  check("%s", std::string(2000, 'p').c_str());
  check("%-1009s|%d\n", "pad", 5);
  check("%1500s|%-1500s|\n", "wide", "wider");
  check("%5d|%-4s|%ld|%u|%05s|%+s|%10000s|%1.23456s\n", 42, "ab", 7L, 9u, "z", "y", "x", "w");
  check("tab\there\rback\b\bover\n");
}
#pragma GCC diagnostic pop
