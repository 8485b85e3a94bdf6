// The headless display in this process: keys from queued bytes and from an
// input descriptor, bells, rows and lasting rows as text.
#include "platform/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/pckeys.h"
#include "platform/video.h"

namespace {

using namespace platform;

// Brings the display back to a known state around each test: every test calls the same free
// functions in one process, so keys, bells, rows or an input descriptor left by one would show up
// in the next.
class Headless : public ::testing::Test {
 protected:
  // A blank screen, empty queues, no input, nothing printed at exit.
  void SetUp() override {
    startheadless();
    lastingto(0);
    headlessreset();
    headlessinput(-1);
    for (int i = 0; i < screenbytes; i += 2) {
      // A cell is two bytes, the character and then its attribute, hence the step of 2; 0x07 is
      // light grey on black.
      cells()[i] = ' ';
      cells()[i + 1] = 0x07;
    }
  }
  void TearDown() override { headlessinput(-1); }

  // Writes CP437 text into a row.
  static void put(int col, int row, const char* text) {
    // Only the character byte is written, so the attribute from SetUp stays. Text ends at the
    // first zero byte, which is why tests store zero cells through cells() directly.
    for (int i = 0; text[i]; i++) cells()[(row * cols + col + i) * 2] = static_cast<uint8_t>(text[i]);
  }
};

struct BytesCase {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

TEST_F(Headless, InputBytesDecodeToPcKeys) {
  const BytesCase cases[] = {
      {"csi up", "\x1b[A", {pckey::up}},
      {"ss3 down", "\x1bOB", {pckey::down}},
      {"pgup pgdn", "\x1b[5~\x1b[6~", {pckey::pgup, pckey::pgdn}},
      {"insert delete", "\x1b[2~\x1b[3~", {pckey::ins, pckey::del}},
      {"home end", "\x1b[H\x1bOF", {pckey::home, pckey::end}},
      {"shift tab", "\x1b[Z", {pckey::shifttab}},
      {"cr lf is one enter", "\r\nA", {pckey::enter, 'A'}},
      {"lf", "\n", {pckey::enter}},
      {"backspaces", std::string("\x7f\x08", 2), {8, 8}},
      {"utf8 e acute", "\u00E9", {0x82}},
      {"utf8 without code", "\u4E2D", {'?'}},
      {"raw cp437 byte", "\x82z", {0x82, 'z'}},
      {"lone escape", "\x1b", {27}},
      {"alt x", "\x1bx", {27, 'x'}},
      {"unknown sequence dropped", "\x1b[99~a", {'a'}},
      {"nul gives no key", std::string("\0b", 2), {'b'}},
  };
  for (const auto& c : cases) {
    headlessreset();
    queuebytes(c.bytes);
    for (int k : c.keys) EXPECT_EQ(readkey(), k) << c.name;
    // One read past the expected keys shows that the bytes gave no extra key, such as a second
    // Enter for CR LF.
    EXPECT_EQ(readkey(), 27) << c.name << ": end of input reads as ESC";
  }
}

TEST_F(Headless, QueuedKeysComeBeforeQueuedBytes) {
  // The byte is queued first on purpose: it still comes out last, so the order of the calls does
  // not decide.
  queuebytes("b");
  queuekey(pckey::f1);
  queuekey('a');
  EXPECT_EQ(readkey(), pckey::f1);
  EXPECT_EQ(readkey(), 'a');
  EXPECT_EQ(readkey(), 'b');
}

TEST_F(Headless, KeysFromAnInputDescriptorThenEscAtItsEnd) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "x\x1b[Dy", 5), 5);
  // With the write end closed, the reader meets the end of input after five bytes instead of
  // waiting for more.
  close(p[1]);
  headlessinput(p[0]);
  EXPECT_EQ(readkey(), 'x');
  EXPECT_EQ(readkey(), pckey::left);
  EXPECT_EQ(readkey(), 'y');
  // Taking the last key does not count as the end; the flag changes with the read that finds
  // nothing left.
  EXPECT_EQ(inputended(), 0);
  EXPECT_EQ(readkey(), 27);
  EXPECT_EQ(inputended(), 1);
  EXPECT_EQ(readkey(), 27);
  close(p[0]);
}

TEST_F(Headless, BellsAreCounted) {
  EXPECT_EQ(bells(), 0);
  bell();
  bell();
  bell();
  EXPECT_EQ(bells(), 3);
  headlessreset();
  EXPECT_EQ(bells(), 0);
}

TEST_F(Headless, RowsReadAsUtf8WithoutTrailingBlanks) {
  put(0, 2, "\xC9\xCD\xBB A\x82");
  cells()[(2 * cols + 79) * 2] = 0;
  EXPECT_EQ(rowtext(2), "\u2554\u2550\u2557 A\u00E9");
  // A zero inside the text reads as a blank, while the one at column 79 above is dropped as
  // trailing.
  cells()[(3 * cols + 1) * 2] = 0;
  put(2, 3, "x");
  EXPECT_EQ(rowtext(3), "  x");
  EXPECT_EQ(rowtext(4), "");
}

TEST_F(Headless, LastingRowsSpanFirstToLastVisibleRow) {
  EXPECT_EQ(lastingtext(), "");
  put(3, 4, "first");
  put(0, 6, "\xDB last\xFFword");
  EXPECT_EQ(rowtext(6), "\u2588 last\u00A0word");
  // Rows 4 to 6 are printed: empty row 5 gives an empty line, and code 0xFF becomes a plain space
  // here although rowtext keeps it as U+00A0.
  EXPECT_EQ(lastingtext(), "   first\n\n\u2588 last word\n");
}

TEST_F(Headless, CountsAsColourDisplay) {
  EXPECT_EQ(videomode(), 3);
  EXPECT_EQ(headless(), 1);
}

}  // namespace
