// Console output: glyphs, wrapping, scrolling and the control characters in
// the whole-screen, report and error windows.
#include <cstring>
#include <ostream>
#include <string>

#include "tests/screen/screen_fixture.h"

using namespace screentest;

namespace {

// Puts a distinct character on every cell, in attribute 0x5E.
void marked() {
  // Each cell differs from the one a row below it: 80 cells on, the letter is two further (80 % 26
  // = 2), so a scroll by one row shows up in every column.
  for (int i = 0; i < 2000; ++i) {
    platform::cells()[2 * i] = static_cast<uint8_t>('A' + i % 26);
    platform::cells()[2 * i + 1] = 0x5E;
  }
}

// The screen byte for byte.
std::string snapshot() {
  // The length is given, 80 * 25 cells of two bytes, so a zero byte on the screen does not end the
  // copy.
  return std::string(reinterpret_cast<const char*>(platform::cells()), 4000);
}

// Compares the screen with a snapshot outside columns l..r of rows t..b.
void unchangedoutside(const std::string& before, int l, int t, int r, int b) {
  for (int row = 0; row < 25; ++row)
    for (int c = 0; c < 80; ++c) {
      if (c >= l && c <= r && row >= t && row <= b) continue;
      int off = (row * 80 + c) * 2;
      // A failed ASSERT leaves this helper but not the test that called it. The cast matters where
      // char is signed: a byte above 0x7F would otherwise compare as negative.
      ASSERT_EQ(platform::cells()[off], static_cast<uint8_t>(before[off])) << c << "," << row;
      ASSERT_EQ(platform::cells()[off + 1], static_cast<uint8_t>(before[off + 1])) << c << "," << row;
    }
}

// The scroll comes with the 80th glyph and does not wait for an 81st. The full line therefore ends
// up on row 23, and the cursor stands at the start of a fresh bottom row.
TEST_F(Screen, FullBottomRowScrollsTheScreenAtOnce) {
  marked();
  std::string before = snapshot();
  setattr(0x1E);
  locate(0, 24);
  std::string line(80, 'x');
  EXPECT_EQ(scrprintf("%s", line.c_str()), 80);
  EXPECT_EQ(text(23, 0, 79), line);
  // Rows 0 to 22 hold what rows 1 to 23 held. Row 23 is left out because it now has the printed
  // line.
  for (int row = 0; row < 23; ++row)
    ASSERT_EQ(memcmp(platform::cells() + row * 160, before.data() + (row + 1) * 160, 160), 0) << row;
  EXPECT_EQ(text(24, 0, 79), std::string(80, ' '));
  // The new row takes the current attribute, not the 0x5E that marked put there.
  for (int c = 0; c < 80; ++c) ASSERT_EQ(at(c, 24), 0x1E);
  EXPECT_EQ(curx(), 0);
  EXPECT_EQ(cury(), 24);
}

TEST_F(Screen, ReportWindowWrapsAndScrollsOnlyItsOwnCells) {
  marked();
  std::string before = snapshot();
  setwindow(nullptr, 2, 3, 77, 22, 1);
  locate(2, 21);
  // The window is 76 columns wide (2 to 77), so the a's fill row 21 exactly and "bcd" wraps to
  // columns 2 to 4 of row 22, leaving the cursor at column 5.
  std::string t(76, 'a');
  t += "bcd";
  scrprintf("%s", t.c_str());
  EXPECT_EQ(text(21, 2, 77), std::string(76, 'a'));
  EXPECT_EQ(text(22, 2, 4), "bcd");
  EXPECT_EQ(curx(), 5);
  EXPECT_EQ(cury(), 22);
  // Taken after the wrap and before the line feed, so the comparison below sees the effect of that
  // one scroll alone.
  std::string mid = snapshot();
  scrprintf("\n");
  EXPECT_EQ(curx(), 2);
  EXPECT_EQ(cury(), 22);
  EXPECT_EQ(text(20, 2, 77), std::string(76, 'a'));
  EXPECT_EQ(text(21, 2, 4), "bcd");
  EXPECT_EQ(text(22, 2, 77), std::string(76, ' '));
  // 152 bytes are the 76 window cells of a row. Row 19 is the last one compared, against the
  // former row 20; the two rows with printed text are checked above.
  for (int row = 3; row < 20; ++row)
    ASSERT_EQ(memcmp(platform::cells() + (row * 80 + 2) * 2, mid.data() + ((row + 1) * 80 + 2) * 2, 152), 0);
  unchangedoutside(before, 2, 3, 77, 22);
}

TEST_F(Screen, ErrorWindowDoesNotScrollAndOverwritesItsBottomRow) {
  marked();
  std::string before = snapshot();
  setwindow(nullptr, 12, 10, 70, 14, 0);
  locate(12, 14);
  // On the bottom row of a window that does not scroll, the line feed returns to column 12 and
  // blanks nothing. "XY" then covers only the first two letters of "first".
  scrprintf("first\n");
  EXPECT_EQ(curx(), 12);
  EXPECT_EQ(cury(), 14);
  scrprintf("XY");
  EXPECT_EQ(text(14, 12, 16), "XYrst");
  // 59 is the window's width, columns 12 to 70.
  std::string full(59, 'z');
  scrprintf("\r%s", full.c_str());  // fills the row to column 70: no scroll
  EXPECT_EQ(text(14, 12, 70), full);
  EXPECT_EQ(curx(), 12);
  EXPECT_EQ(cury(), 14);
  EXPECT_EQ(memcmp(platform::cells() + 10 * 160, before.data() + 10 * 160, 4 * 160), 0);
  unchangedoutside(before, 12, 14, 70, 14);
}

struct LineFeedCase {
  const char* name;
  int scroll, x, y;  // cursor before the line feed
  int wantx, wanty;
  // Kept apart from wanty because the final row does not tell: bottomScrolls and bottomNoScroll
  // both end on row 15.
  bool scrolled;
};

// Names the case in test output.
void PrintTo(const LineFeedCase& c, std::ostream* os) { *os << c.name; }

class LineFeed : public Screen, public ::testing::WithParamInterface<LineFeedCase> {};

TEST_P(LineFeed, MovesToTheNextRowOrTheBottomRow) {
  LineFeedCase c = GetParam();
  marked();
  std::string before = snapshot();
  setwindow(nullptr, 10, 5, 30, 15, static_cast<int16_t>(c.scroll));
  locate(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
  scrprintf("\n");
  EXPECT_EQ(curx(), c.wantx);
  EXPECT_EQ(cury(), c.wanty);
  // Scrolled: the window's top row now holds what its second row held.
  bool moved = true;
  // Rows 5 and 6 differ in every column after marked, so one unmoved cell is enough to make this
  // false.
  for (int col = 10; col <= 30; ++col)
    moved = moved && ch(col, 5) == static_cast<uint8_t>(before[(6 * 80 + col) * 2]);
  EXPECT_EQ(moved, c.scrolled);
  if (c.scrolled) {
    EXPECT_EQ(text(15, 10, 30), std::string(21, ' '));
  }
  unchangedoutside(before, 10, 5, 30, 15);
}

// The column becomes the left edge, 10, in every case. A cursor above the window just goes down a
// row (1 to 2), even if that is still outside, while one below is brought back to the bottom row
// (19 to 15).
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFeed,
    ::testing::Values(LineFeedCase{"insideDown", 1, 20, 8, 10, 9, false},
                      LineFeedCase{"bottomScrolls", 1, 20, 15, 10, 15, true},
                      LineFeedCase{"bottomNoScroll", 0, 20, 15, 10, 15, false},
                      LineFeedCase{"belowScrolls", 1, 20, 19, 10, 15, true},
                      LineFeedCase{"belowNoScroll", 0, 20, 19, 10, 15, false},
                      LineFeedCase{"aboveMovesDown", 1, 3, 1, 10, 2, false},
                      LineFeedCase{"rightOfWindow", 1, 50, 7, 10, 8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, FormFeedClearsTheWindowOnlyAndHomesTheCursor) {
  marked();
  std::string before = snapshot();
  setwindow(nullptr, 2, 3, 77, 22, 1);
  // Differs from the 0x5E of the marked cells, so the check below proves that clearing writes the
  // attribute too.
  setattr(0x1F);
  locate(40, 12);
  scrprintf("\f");
  for (int row = 3; row <= 22; ++row)
    for (int c = 2; c <= 77; ++c) {
      ASSERT_EQ(ch(c, row), ' ');
      ASSERT_EQ(at(c, row), 0x1F);
    }
  EXPECT_EQ(curx(), 2);
  EXPECT_EQ(cury(), 3);
  unchangedoutside(before, 2, 3, 77, 22);
}

struct BackspaceCase {
  const char* name;
  int x, y, wantx, wanty;
  bool blanks;
};

// Names the case in test output.
void PrintTo(const BackspaceCase& c, std::ostream* os) { *os << c.name; }

class Backspace : public Screen, public ::testing::WithParamInterface<BackspaceCase> {};

TEST_P(Backspace, StepsBackAndBlanks) {
  BackspaceCase c = GetParam();
  marked();
  std::string before = snapshot();
  setwindow(nullptr, 0, 2, 60, 20, 1);
  setattr(0x2A);
  locate(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
  scrprintf("\b");
  EXPECT_EQ(curx(), c.wantx);
  EXPECT_EQ(cury(), c.wanty);
  if (c.blanks) {
    EXPECT_EQ(ch(c.wantx, c.wanty), ' ');
    EXPECT_EQ(at(c.wantx, c.wanty), 0x2A);
    // Bounds of a single cell: the blanked one is the only cell that may differ.
    unchangedoutside(before, c.wantx, c.wanty, c.wantx, c.wanty);
  } else {
    EXPECT_EQ(snapshot(), before);
  }
}

// At the left column the step goes to the right edge of the row above, from 0,10 to 60,9. At the
// window's top left there is nowhere to go, and no cell changes.
INSTANTIATE_TEST_SUITE_P(Cases, Backspace,
                         ::testing::Values(BackspaceCase{"inside", 5, 10, 4, 10, true},
                                           BackspaceCase{"leftColumn", 0, 10, 60, 9, true},
                                           BackspaceCase{"topLeft", 0, 2, 0, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, CarriageReturnThenTextOverwritesTheRow) {
  setwindow(nullptr, 4, 0, 70, 24, 1);
  locate(4, 6);
  // The carriage return goes to the window's left column, 4, and erases nothing, so J replaces
  // just the h.
  scrprintf("hello world\rJ");
  EXPECT_EQ(text(6, 4, 14), "Jello world");
  EXPECT_EQ(curx(), 5);
}

TEST_F(Screen, OtherControlCodesAreGlyphs) {
  locate(10, 10);
  // The literal is split because c is a hex digit and would otherwise be read as part of the \x1b
  // escape. The tab takes one cell like a letter, so five characters move the cursor from 10 to
  // 15.
  EXPECT_EQ(scrprintf("a\tb\x1b" "c"), 5);
  EXPECT_EQ(text(10, 10, 14), std::string("a\tb\x1b" "c"));
  EXPECT_EQ(curx(), 15);
}

TEST_F(Screen, TextTakesTheAttributeUnmapped) {
  scrcolor = 0;
  setattr(0x4E);
  locate(0, 1);
  scrprintf("ab");
  EXPECT_EQ(at(0, 1), 0x4E);
  EXPECT_EQ(at(1, 1), 0x4E);
  EXPECT_EQ(at(2, 1), 0x07);
}

TEST_F(Screen, BellRingsAndTheCursorStays) {
  locate(30, 4);
  // Bells count in the returned length although they draw nothing.
  EXPECT_EQ(scrprintf("\a\a"), 2);
  EXPECT_EQ(platform::bells(), 2);
  EXPECT_EQ(curx(), 30);
  EXPECT_EQ(cury(), 4);
  EXPECT_EQ(ch(30, 4), ' ');
}

TEST_F(Screen, LocateAnywhereAndPrintFromThere) {
  setwindow(nullptr, 2, 3, 77, 22, 1);
  locate(10, 5);
  EXPECT_EQ(curx(), 10);
  EXPECT_EQ(cury(), 5);
  // This spot is left of the window and below it; locate does not pull the cursor inside, and the
  // text is printed there without a scroll.
  locate(0, 24);
  scrprintf("out");
  EXPECT_EQ(text(24, 0, 2), "out");
  EXPECT_EQ(curx(), 3);
  EXPECT_EQ(cury(), 24);
}

TEST_F(Screen, ReturnsTheFormattedLengthWithControlCharacters) {
  // 3 digits, the line feed, 2 letters and 3 control characters make 9.
  EXPECT_EQ(scrprintf("%d\n%s\r\b\f", 123, "xy"), 9);
  EXPECT_EQ(scrprintf("%s", ""), 0);
}

TEST_F(Screen, RightOfTheWindowTextRunsOnInMemoryOrderWithinTheScreen) {
  marked();
  setwindow(nullptr, 0, 0, 40, 24, 1);
  locate(70, 23);
  // Ten glyphs fit in columns 70 to 79, and the other 30 go on at column 0 of the next row, not at
  // a window edge.
  scrprintf("%s", std::string(40, 'q').c_str());
  EXPECT_EQ(text(23, 70, 79), std::string(10, 'q'));
  EXPECT_EQ(text(24, 0, 29), std::string(30, 'q'));
  locate(75, 24);
  scrprintf("%s", std::string(20, 'w').c_str());  // nothing beyond the screen
  EXPECT_EQ(text(24, 75, 79), std::string(5, 'w'));
}

TEST_F(Screen, TooLongATextIsCutToTheFormatBuffer) {
  setwindow(nullptr, 0, 0, 79, 24, 0);
  std::string big(9000, 'k');
  // The result is the length after the cut, not the 9000 that the full text would have.
  EXPECT_EQ(scrprintf("%s", big.c_str()), 8191);
}

// A format without conversions and "%s" alone are shown without formatting:
// the same cells, cursor and count as the text formatted, cut where the
// format buffer cuts it, a null text as the formatting shows it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-overflow"
TEST_F(Screen, TextFormatsShowWhatFormattingShows) {
  const char* none = nullptr;
  std::string big(9000, 'k');
  // E is the last character that fits in 8191 and X the first one cut, so a cut one place off
  // would change the count or the cells.
  big[8190] = 'E';
  big[8191] = 'X';
  for (const std::string& t : {std::string("plain\ttext\r\n\b!\x07"), std::string("\x0c" "fed"), big,
                               std::string(8191, 'j') + "Z", std::string()}) {
    SCOPED_TRACE(t.size());
    // Way 2 has two conversions and so serves as the formatted reference. Way 0 passes the text
    // itself as the format, which works because none of the texts holds a percent sign. Count,
    // cursor and cells are joined into one string for a single comparison.
    auto run = [&](int how) {
      // Screen, window, cursor and attribute are set anew, so that each run starts alike.
      scrclear(nullptr, 7);
      setwindow(nullptr, 3, 2, 60, 20, 1);
      locate(5, 4);
      setattr(0x1E);
      int n = how == 0 ? scrprintf(t.c_str()) : how == 1 ? scrprintf("%s", t.c_str()) : scrprintf("%s%s", "", t.c_str());
      return std::to_string(n) + " " + std::to_string(curx()) + "," + std::to_string(cury()) + " " + snapshot();
    };
    std::string formatted = run(2);
    EXPECT_TRUE(run(0) == formatted);
    EXPECT_TRUE(run(1) == formatted);
  }
  scrclear(nullptr, 7);
  locate(0, 0);
  EXPECT_EQ(scrprintf("%s", none), 6);
  EXPECT_EQ(text(0, 0, 5), "(null)");
}
#pragma GCC diagnostic pop

TEST_F(Screen, WindowWithTargetImageWritesIntoTheImage) {
  static ScreenImage img;
  pattern(img, 1);
  std::string before = snapshot();
  setwindow(img, 0, 0, 79, 24, 1);
  locate(5, 5);
  scrprintf("img");
  // Turns output back to the screen; the image keeps what was printed into it.
  setwindow(nullptr, 0, 0, 79, 24, 1);
  EXPECT_EQ(img[(5 * 80 + 5) * 2], 'i');
  EXPECT_EQ(img[(5 * 80 + 7) * 2], 'g');
  EXPECT_EQ(img[(5 * 80 + 7) * 2 + 1], 0x07);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
