// The fatal path run as real processes without a terminal: exit status, the
// error box as the lasting screen text on standard error, the RODODI.OUT entry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/common/tempdir.h"
#include "tests/fatalbox/probe.h"

namespace {

using fatalprobe::lines;
using fatalprobe::runprobe;
using fatalprobe::stamp;

// The screen rows 8 to 16 showing the error box with the five inside rows
// (texts from column 12), as the lasting text shows them.
std::vector<std::string> boxrows(const std::vector<std::string>& inside) {
  // The nine rows are two border rows, five inside rows and two border rows; the list index is the
  // screen row minus 8.
  std::vector<std::string> rows;
  // Builds one 80-cell row in PC characters. fill covers the outer frame's width, mid the inner
  // frame's; a mid of 0 marks an outermost row, which has no inner frame.
  auto line = [](int left, char fill, char mid, const std::string& text) {
    std::string cells(80, ' ');
    for (int c = 0; c < 67; ++c) cells[7 + c] = fill;
    if (mid) {
      cells[8] = cells[72] = ' ';
      cells[9] = cells[71] = '\xDB';
      for (int c = 10; c <= 70; ++c) cells[c] = mid;
    }
    // The outer sides go in after the fill, so that they stay full blocks on rows of half blocks
    // too.
    cells[7] = cells[73] = '\xDB';
    // Replacing as many cells as the text has keeps the row at 80; up to 59 characters fit in
    // columns 12 to 70 before the frame is hit.
    cells.replace(static_cast<size_t>(left), text.size(), text);
    std::string utf8 = cp437utf8(cells.c_str(), 80);
    return utf8.substr(0, utf8.find_last_not_of(' ') + 1);
  };
  rows.push_back(line(12, '\xDF', 0, ""));
  rows.push_back(line(12, ' ', '\xDF', ""));
  for (const auto& t : inside) rows.push_back(line(12, ' ', ' ', t));
  rows.push_back(line(12, ' ', '\xDC', ""));
  rows.push_back(line(12, '\xDC', 0, ""));
  return rows;
}

// Checks that err holds exactly the box rows for inside, the date and time
// masked in the first inside row, then the line after the box (none when
// summary is empty).
void expectbox(const std::string& err, const std::vector<std::string>& inside, const std::string& summary) {
  std::vector<std::string> got = lines(err);
  // The count guards the indexing below and shows that nothing else was printed: nine box rows,
  // and a tenth line only with a summary.
  ASSERT_EQ(got.size(), summary.empty() ? 9u : 10u) << err;
  if (!summary.empty()) EXPECT_EQ(got[9], summary);
  std::regex datetime(stamp);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(got[2], m, datetime)) << got[2];
  std::vector<std::string> want = inside;
  // The callers' first element is never compared: the stamp found on the screen takes its place,
  // so its position and the frame around it are still checked.
  want[0] = m.str();
  std::vector<std::string> rows = boxrows(want);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(got[i], rows[i]) << "box row " << i;
}

// The attribute lines the probe prints at exit, as "col,row" -> "XX".
std::string attrs(const std::string& out) {
  // A matching line loses its "cell " prefix and gains a semicolon, so "cell 7,8 DE" becomes "7,8
  // DE;"; hook and cursor lines are skipped.
  std::string s;
  for (const auto& l : lines(out))
    if (l.rfind("cell ", 0) == 0) s += l.substr(5) + ";";
  return s;
}

TEST(FatalBox, FatalfShowsBoxLogsAndExits90) {
  testcommon::TempDir dir;
  dir.write("RODODI.OUT", "old entry\r\n");
  auto r = runprobe(dir.path(), {"fatal"});
  EXPECT_EQ(r.status, 90);
  const std::string msg = "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqs2.dat\" (100% sure)";
  expectbox(r.err, {"date", msg, "", "", "Unexpected exit, no recovery method supplied..."},
            "rodazir: " + msg + " (status 90)");
  std::regex entry("old entry\r\n\r\n" + stamp + R"( BTRIEVE OPEN ERROR 12 ON FILE "qorpnqs2\.dat" \(100% sure\)\r\n)");
  std::string log = dir.read("RODODI.OUT");
  EXPECT_TRUE(std::regex_match(log, entry)) << log;
  // In a PC attribute 0x80 is blink, the next three bits are the background and the low four the
  // foreground: DE is a blinking 5E, 4E is yellow on red, 4F bright white on red. Cell 74,9 is
  // just right of the box and keeps 07.
  EXPECT_EQ(attrs(r.out), "7,8 DE;8,9 DE;9,9 4E;71,13 4E;70,13 4F;74,9 07;");
  EXPECT_NE(r.out.find("cursor 0,23\n"), std::string::npos) << r.out;
  // The hook runs once, after the entry has been written.
  EXPECT_NE(r.out.find("hook RODODI.OUT " + std::to_string(log.size()) + "\n"), std::string::npos)
      << r.out;
}

// The line after the box is one line of the locale's text, whatever the
// message holds: line breaks as blanks, PC characters as their glyphs, a
// control byte as its glyph and never itself, a long message cut.
TEST(FatalBox, OneLineAfterTheBoxSaysMessageAndStatus) {
  // In the expected lines the PC byte 90 hex is É and 1B the left arrow, so no escape sequence
  // starts; the 2000 letters of "huge" are cut to 900 and three dots.
  struct Case {
    const char* mode;
    std::string line;
  } cases[] = {
      {"lines", "rodazir: line one line two (status 90)"},
      {"cp437", "rodazir: CAN'T OPEN \"CAF\u00C9\u2190[2J.DAT\" (status 90)"},
      {"huge", "rodazir: " + std::string(900, 'M') + "... (status 90)"},
  };
  for (const Case& c : cases) {
    testcommon::TempDir dir;
    auto r = runprobe(dir.path(), {c.mode});
    EXPECT_EQ(r.status, 90) << c.mode;
    std::vector<std::string> got = lines(r.err);
    ASSERT_EQ(got.size(), 10u) << c.mode << "\n" << r.err;
    EXPECT_EQ(got[9], c.line) << c.mode;
  }
}

TEST(FatalBox, EachRunAppendsOneEntry) {
  testcommon::TempDir dir;
  EXPECT_EQ(runprobe(dir.path(), {"lines"}).status, 90);
  EXPECT_EQ(runprobe(dir.path(), {"lines"}).status, 90);
  // An entry opens with CR LF, and the line feed inside the message is logged as CR LF. Matching
  // the whole log against two copies rules out anything else in it.
  std::string one = "\r\n" + stamp + " line one\r\nline two\r\n";
  std::string log = dir.read("RODODI.OUT");
  EXPECT_TRUE(std::regex_match(log, std::regex(one + one))) << log;
}

TEST(FatalBox, MemfailWaitsForAKeyAndExits90WithoutBlinking) {
  testcommon::TempDir dir;
  // The input is empty, so the wait for a key has to end without one.
  auto r = runprobe(dir.path(), {"memfail"});
  EXPECT_EQ(r.status, 90);
  expectbox(r.err, {"date", "There is not enough memory to continue.",
                    "Please either reduce your memory requirements",
                    "or install more memory, and try again.",
                    "Unexpected exit, no recovery method supplied..."},
            "rodazir: There is not enough memory to continue. (status 90)");
  std::string log = dir.read("RODODI.OUT");
  EXPECT_TRUE(std::regex_match(log, std::regex("\r\n" + stamp + " There is not enough memory to continue\\.\r\n")))
      << log;
  EXPECT_EQ(attrs(r.out), "7,8 5E;8,9 5E;9,9 4E;71,13 4E;70,13 4F;74,9 07;");
  EXPECT_NE(r.out.find("cursor 0,23\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("hook"), std::string::npos) << "no second stage for the memory notice";
}

TEST(FatalBox, ExhaustedHeapEndsThroughTheMemoryNotice) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator does not return null under a data limit";
#else
  testcommon::TempDir dir;
  // The probe caps its data at 64 MB and takes blocks of 65535 bytes, so memget has to fail after
  // about a thousand of them at the latest.
  auto r = runprobe(dir.path(), {"oom"});
  EXPECT_EQ(r.status, 90);
  std::vector<std::string> rows = lines(r.err);
  ASSERT_EQ(rows.size(), 10u) << r.err;
  EXPECT_NE(rows[3].find("There is not enough memory to continue."), std::string::npos) << r.err;
  EXPECT_NE(rows[6].find("Unexpected exit, no recovery method supplied..."), std::string::npos) << r.err;
  EXPECT_EQ(rows[9], "rodazir: There is not enough memory to continue. (status 90)");
#endif
}

TEST(FatalBox, MonochromeBoxIsBrightWhiteOnBlack) {
  struct Case { const char* mode; const char* cells; };
  // Without colour the frame differs between the two paths only in the blink bit: 8F against 0F.
  const Case cases[] = {
      {"fatal", "7,8 8F;8,9 8F;9,9 0F;71,13 0F;70,13 0F;74,9 07;"},
      {"memfail", "7,8 0F;8,9 0F;9,9 0F;71,13 0F;70,13 0F;74,9 07;"},
  };
  for (const auto& c : cases) {
    testcommon::TempDir dir;
    auto r = runprobe(dir.path(), {c.mode, "mono"});
    EXPECT_EQ(r.status, 90) << c.mode;
    EXPECT_EQ(attrs(r.out), c.cells) << c.mode;
  }
}

TEST(FatalBox, NestedFatalAsksForRebootAndExits80) {
  testcommon::TempDir dir;
  // The hook calls fatalf again while the first error is being handled. The second message reaches
  // neither the box nor the log, the notice stays up, and the empty summary means that no line
  // follows the box.
  auto r = runprobe(dir.path(), {"nested"});
  EXPECT_EQ(r.status, 80);
  expectbox(r.err, {"date", "FIRST ERROR", "                One moment please...",
                    "         \x10\x10\x10 YOU SHOULD REBOOT YOUR COMPUTER \x11\x11\x11", ""},
            "");
  std::string log = dir.read("RODODI.OUT");
  EXPECT_TRUE(std::regex_match(log, std::regex("\r\n" + stamp + " FIRST ERROR\r\n"))) << log;
}

TEST(FatalBox, LongMessageWrapsAtColumn70AndStaysOnRow14) {
  testcommon::TempDir dir;
  auto r = runprobe(dir.path(), {"long"});
  EXPECT_EQ(r.status, 90);
  std::string text;
  for (int i = 0; i < 128; ++i) text += static_cast<char>('A' + i % 26);
  // An inside row holds 59 characters, so 128 split into 59, 59 and 10, and the closing line still
  // gets the fifth inside row, screen row 14.
  expectbox(r.err, {"date", text.substr(0, 59), text.substr(59, 59), text.substr(118),
                    "Unexpected exit, no recovery method supplied..."},
            "rodazir: " + text + " (status 90)");
}

TEST(FatalBox, UnopenableLogIsReportedInTheBox) {
  testcommon::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("RODODI.OUT").c_str(), 0755), 0);  // a directory cannot be opened
  auto r = runprobe(dir.path(), {"fatal"});
  EXPECT_EQ(r.status, 90);
  const std::string msg = "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqs2.dat\" (100% sure)";
  // The entry that could not be logged comes first on standard error, then the box.
  std::regex entry("^rodazir: RODODI\\.OUT cannot be written; the entry:\n" + stamp + " " +
                   std::regex_replace(msg, std::regex("[().\"%]"), "\\$&") + "\n");
  // The matched entry's length tells where the box begins. The message's reserved characters are
  // escaped in the pattern so that they match as themselves.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, entry)) << r.err;
  expectbox(r.err.substr(size_t(m.length(0))), {"date", msg, "(Can't open RODODI.OUT)", "(Can't re-open RODODI.OUT)",
                                                "Unexpected exit, no recovery method supplied..."},
            "rodazir: " + msg + " (status 90)");
}

TEST(FatalBox, OversizedSprIsFatalWithTheCallersAddress) {
  testcommon::TempDir dir;
  // The two runs sit on either side of the limit: 119 characters still come back, 120 are fatal.
  auto ok = runprobe(dir.path(), {"spr", "119"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_NE(ok.out.find("returned 119\n"), std::string::npos) << ok.out;

  auto r = runprobe(dir.path(), {"spr", "120"});
  EXPECT_EQ(r.status, 90);
  std::string log = dir.read("RODODI.OUT");
  std::smatch m;
  std::regex entry("\r\n" + stamp + " OVERSIZED SPR\\(\\) CALL FROM ([0-9A-F]{4}):([0-9A-F]{4})\r\n\"" +
                   std::string(120, 'x') + "\"\r\n");
  ASSERT_TRUE(std::regex_match(log, m, entry)) << log;
  std::smatch fn;
  // callspr prints its own address and flushes it before calling spr, so the line is there
  // although that call does not return.
  ASSERT_TRUE(std::regex_search(r.out, fn, std::regex("callspr ([0-9A-F]+)\n"))) << r.out;
  // The reported address lies inside callspr, just after its call of spr.
  unsigned long long start = std::stoull(fn[1].str(), nullptr, 16) & 0xFFFFFFFFull;
  // Joining the two groups gives the low 32 bits of the address, 1234:5678 being 12345678 hex;
  // start is masked to the same width.
  unsigned long long where = std::stoull(m[2].str() + m[3].str(), nullptr, 16);
  EXPECT_GT(where, start);
  EXPECT_LT(where - start, 1024u);
  EXPECT_EQ(r.out.find("returned"), std::string::npos);
}

TEST(FatalBox, MalformedOptionFilesAreFatal) {
  struct Case { const char* file; const char* message; };
  // A name may have 8 characters: the 9 of ABCDEFGHI are too many, and the message shows the first
  // 8 and dots. The second file ends before its closing brace.
  const Case cases[] = {
      {"OK {1}\r\nABCDEFGHI {x}\r\nCRT {COLOR}",
       "Option name \"ABCDEFGH...\" is too long in the .MSG file"},
      {"Configurations are below\r\nCRT {COLOR", "After \"CRT {\", we can't find a normal \"}\" in the .MSG file"},
      {"A {x} TOOLONGNAME{y", "Option name \"TOOLONGN...\" is too long in the .MSG file"},
  };
  for (const auto& c : cases) {
    testcommon::TempDir dir;
    dir.write("bad.msg", c.file);
    auto r = runprobe(dir.path(), {"opt", "bad.msg", "CRT"});
    EXPECT_EQ(r.status, 90) << c.file;
    std::string log = dir.read("RODODI.OUT");
    EXPECT_NE(log.find(std::string(" ") + c.message + "\r\n"), std::string::npos) << log;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  testcommon::TempDir dir;
  // Ten letters are no error here, as another word and not a brace follows them; CRT, right before
  // the brace, is the name.
  dir.write("good.msg", "ABCDEFGHIJ CRT {COLOR}");
  auto r = runprobe(dir.path(), {"opt", "good.msg", "CRT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("COLOR\n"), std::string::npos) << r.out;
}

}  // namespace
