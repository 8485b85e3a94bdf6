// The fatal path on a real terminal (tmux): the box while the memory notice
// waits for a key, and the box left visible after the program has ended.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/sgr.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmux.h"

namespace {

// Runs the probe program in an 80x25 tmux pane and checks text, colours and exit status as a
// terminal shows them. Where the probe waits for a key, a test first polls for the text on show,
// captures the screen, types the key and then waits for status 90. The helpers split a capture
// into rows and turn byte offsets into columns, and sgrat picks the SGR codes of a text out of a
// capture with escapes. The final screen may be read only after waitexit.
const std::string probe = RODAZIR_BIN_DIR "/fatalprobe";

// The lines of a capture.
std::vector<std::string> rowsof(const std::string& capture) {
  // getline drops the line feeds, and one at the very end adds no empty row, so the index is the
  // screen row.
  std::vector<std::string> rows;
  std::istringstream in(capture);
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  return rows;
}

// The column (in characters) where text starts on row, npos when absent.
size_t columnof(const std::string& row, const std::string& text) {
  size_t at = row.find(text);
  if (at == std::string::npos) return at;
  size_t col = 0;
  // A UTF-8 continuation byte has the form 10xxxxxx and adds no column. In a box row of 7 blanks,
  // "█ █" and 2 blanks, the text is at byte 16 (each block takes 3 bytes) but at column 12.
  for (size_t i = 0; i < at; i++) col += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
  return col;
}

std::string show(const std::set<int>& s) {
  std::string t;
  for (int v : s) t += std::to_string(v) + " ";
  return t;
}

TEST(FatalBoxTerminal, MemoryNoticeWaitsForAKeyThenLeavesTheBox) {
  testcommon::TempDir dir;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(probe + " memfail", dir.path(), {"LANG=C.UTF-8"}));
  ASSERT_TRUE(t.waitfor("<< Press any key to proceed >>")) << t.capture();
  std::string waiting = t.capture();
  EXPECT_NE(waiting.find("There is not enough memory to continue."), std::string::npos) << waiting;
  // The closing line must still be missing while the program waits; it is expected only after the
  // key.
  EXPECT_EQ(waiting.find("Unexpected exit"), std::string::npos) << waiting;
  EXPECT_EQ(t.running(), 1);
  t.type("x");
  EXPECT_EQ(t.waitexit(), 90);
  std::string after = t.capture();
  EXPECT_NE(after.find("█ █  Unexpected exit, no recovery method supplied..."), std::string::npos)
      << after;
  EXPECT_NE(after.find("█ █  or install more memory, and try again."), std::string::npos) << after;
  EXPECT_TRUE(dir.read("RODODI.OUT").find("There is not enough memory to continue.\r\n") !=
              std::string::npos);
}

// The cells of the box on the terminal: the notice of the second stage
// blinks in bright white on red on its row below the message, the message
// keeps two blank rows under it before the closing line; the memory notice's
// prompt is yellow on red and nothing of it blinks.
TEST(FatalBoxTerminal, TheBoxsCellsOnTheTerminal) {
  {
    testcommon::TempDir dir;
    testcommon::Tmux t;
    ASSERT_TRUE(t.start(probe + " notice", dir.path(), {"LANG=C.UTF-8"}));
    ASSERT_TRUE(t.waitfor("One moment please...")) << t.capture();
    std::vector<std::string> rows = rowsof(t.capture());
    ASSERT_GE(rows.size(), 13u);
    // The box begins on row 8 with two border rows, so rows 10 to 14 are its inside: date,
    // message, then the notice, indented by 16 from column 12 to 28.
    EXPECT_EQ(columnof(rows[11], "BTRIEVE OPEN ERROR 12"), 12u) << t.capture();
    EXPECT_EQ(columnof(rows[12], "One moment please..."), 28u) << t.capture();
    std::string cells = t.capture(true);
    std::set<int> notice = testcommon::sgrat(cells, "One moment please...");
    EXPECT_EQ(notice.count(5), 1u) << "blinking: " << show(notice);
    EXPECT_EQ(notice.count(41), 1u) << "on red: " << show(notice);
    EXPECT_TRUE(notice.count(97) || (notice.count(37) && notice.count(1))) << "bright white: " << show(notice);
    std::set<int> message = testcommon::sgrat(cells, "BTRIEVE OPEN ERROR 12");
    EXPECT_EQ(message.count(5), 0u) << "the message does not blink: " << show(message);
    t.type("x");
    EXPECT_EQ(t.waitexit(), 90);
    std::vector<std::string> after = rowsof(t.capture());
    // The message is searched for, as its row may differ once the program has ended. If it is
    // absent, m ends at after.size() and the next check stops the test before any indexing.
    size_t m = 0;
    while (m < after.size() && after[m].find("BTRIEVE OPEN ERROR 12") == std::string::npos) m++;
    ASSERT_LT(m + 3, after.size()) << t.capture();
    // Columns 7 and 9 carry the left frame, 10 to 70 the 61 blanks, 71 and 73 the right frame.
    const std::string inside = std::string(7, ' ') + "█ █" + std::string(61, ' ') + "█ █";
    EXPECT_EQ(after[m + 1], inside) << "the notice erased, a blank row";
    EXPECT_EQ(after[m + 2], inside) << "a second blank row";
    EXPECT_NE(after[m + 3].find("█ █  Unexpected exit, no recovery method supplied..."), std::string::npos)
        << t.capture();
  }
  {
    testcommon::TempDir dir;
    testcommon::Tmux t;
    ASSERT_TRUE(t.start(probe + " memfail", dir.path(), {"LANG=C.UTF-8"}));
    ASSERT_TRUE(t.waitfor("<< Press any key to proceed >>")) << t.capture();
    std::vector<std::string> rows = rowsof(t.capture());
    ASSERT_GE(rows.size(), 15u);
    // Searching with the four leading blanks gives column 12, so the arrows themselves start at
    // column 16.
    EXPECT_EQ(columnof(rows[14], "    << Press any key to proceed >>"), 12u) << t.capture();
    std::string cells = t.capture(true);
    std::set<int> prompt = testcommon::sgrat(cells, "<< Press any key to proceed >>");
    EXPECT_EQ(prompt.count(41), 1u) << "on red: " << show(prompt);
    EXPECT_TRUE(prompt.count(93) || (prompt.count(33) && prompt.count(1))) << "yellow: " << show(prompt);
    EXPECT_EQ(prompt.count(5), 0u) << "no blink: " << show(prompt);
    std::set<int> text = testcommon::sgrat(cells, "or install more memory");
    EXPECT_TRUE(text.count(97) || (text.count(37) && text.count(1))) << "bright white: " << show(text);
    EXPECT_EQ(text.count(5), 0u) << show(text);
    std::set<int> frame = testcommon::sgrat(cells, "█");
    EXPECT_EQ(frame.count(5), 0u) << "the frame does not blink for the memory notice: " << show(frame);
    t.type("x");
    EXPECT_EQ(t.waitexit(), 90);
  }
}

TEST(FatalBoxTerminal, FatalErrorEndsWithoutWaiting) {
  testcommon::TempDir dir;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(probe + " fatal", dir.path(), {"LANG=C.UTF-8"}));
  // No key is typed: in this mode the probe's hook only prints and returns.
  EXPECT_EQ(t.waitexit(), 90);
  std::string after = t.capture();
  EXPECT_NE(after.find("BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqs2.dat\" (100% sure)"),
            std::string::npos)
      << after;
  EXPECT_EQ(after.find("One moment please..."), std::string::npos) << after;
}

}  // namespace
