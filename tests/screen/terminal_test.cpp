// The screen library on a real terminal (tmux): an exploded frame with its
// shadow, a pick list driven by cursor keys and letters, an input field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/tmux.h"

namespace {

const std::string demo = RODAZIR_BIN_DIR "/screen_demo";

// Line row of a plain capture.
std::string line(const std::string& cap, int row) {
  // After the loop the offset stands just past the row-th newline, so row 0 needs no search. A
  // capture with fewer lines drives the offset to npos and gives an empty string, which makes the
  // caller's comparison fail with the capture printed.
  size_t at = 0;
  for (int i = 0; i < row && at != std::string::npos; ++i) {
    at = cap.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  // On a last line without a newline the inner find gives npos. The count is then still far larger
  // than the rest of the text, and substr stops at its end.
  return cap.substr(at, cap.find('\n', at) - at);
}

// Columns from..from+n-1 of a captured UTF-8 line (one code point a column).
std::string cols(const std::string& l, int from, int n) {
  std::string out;
  int col = 0;
  for (size_t i = 0; i < l.size();) {
    size_t len = 1;
    unsigned char b = static_cast<unsigned char>(l[i]);
    // The lead byte gives the length of the sequence. A frame character such as ═ starts with 0xE2
    // and takes three bytes but one column, so byte offsets cannot serve as columns.
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    if (col >= from && col < from + n) out += l.substr(i, len);
    i += len;
    ++col;
  }
  return out;
}

// A text repeated n times.
std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Terminal : public ::testing::Test {
 protected:
  testcommon::TempDir dir;
  testcommon::Tmux t;

  void SetUp() override {
    // ASSERT in SetUp keeps the test body from running, so no keys go to a demo that did not start
    // or has not yet drawn the list.
    ASSERT_TRUE(t.start(demo, dir.path(), {"LC_ALL=C.UTF-8"}));
    ASSERT_TRUE(t.waitfor("Charlie")) << t.capture();
  }
};

TEST_F(Terminal, FrameAndListAppearWithMoreBelow) {
  std::string cap = t.capture();
  // The 40 columns are a corner, 12 bars, the 13 characters of the title, 13 bars and a corner,
  // which puts the title at column 23.
  EXPECT_EQ(cols(line(cap, 5), 10, 40), "╔" + times("═", 12) + " Screen Demo " + times("═", 13) + "╗") << cap;
  EXPECT_EQ(cols(line(cap, 7), 12, 19), " Alpha             ") << cap;
  EXPECT_EQ(cols(line(cap, 9), 12, 19), " Charlie           ") << cap;
  EXPECT_EQ(cols(line(cap, 10), 18, 6), "(more)") << cap;
  EXPECT_EQ(cols(line(cap, 14), 10, 40), "╚" + times("═", 38) + "╝") << cap;
  t.keys({"Escape"});
  // Leaving the list with Escape gives the key's code 27 negated instead of an index.
  ASSERT_TRUE(t.waitfor("picked -27")) << t.capture();
}

TEST_F(Terminal, CursorKeysScrollAndEnterChooses) {
  // Four steps go from entry 0 to entry 4. With three list rows the view must end on Charlie,
  // Delta and Echo in rows 7 to 9.
  t.keys({"Down", "Down", "Down", "Down"});
  ASSERT_TRUE(t.waitgone("(more)")) << t.capture();
  std::string cap = t.capture();
  EXPECT_EQ(cols(line(cap, 7), 12, 9), " Charlie ") << cap;
  EXPECT_EQ(cols(line(cap, 9), 12, 6), " Echo ") << cap;
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitfor("picked 4")) << t.capture();
  // The filter refuses the exclamation mark, leaving "abc d". Home and Delete take off the a, End
  // and BSpace the d, and the blank then left at the end is not part of the result "bc".
  t.type("ab!c d");
  t.keys({"Home", "Delete", "End", "BSpace", "Enter"});
  ASSERT_TRUE(t.waitfor("typed [bc]")) << t.capture();
  // This key answers the demo's final getkey, without which it would not exit.
  t.keys({"Enter"});
  EXPECT_EQ(t.waitexit(), 0);
}

TEST_F(Terminal, LetterSearchAndInsertMode) {
  t.type("d");
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitfor("picked 3")) << t.capture();
  t.type("AC");
  // Left puts the cursor on the C and IC is the Insert key. In overtype mode the B would replace
  // the C and give "AB".
  t.keys({"Left", "IC"});
  t.type("B");
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitfor("typed [ABC]")) << t.capture();
  t.keys({"Escape"});
  EXPECT_EQ(t.waitexit(), 0);
}

}  // namespace
