// The held console window: text printed while holding leaves, once the cells
// are read or shown, the very bytes and cursor that printing straight into the
// cells leaves, whatever the text holds (wrapping lines, line feeds at the
// bottom, carriage returns, tabs, backspaces, form feeds, bells, NULs,
// attribute changes) and whenever a reader comes between the lines.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/screen/screen_fixture.h"

using namespace screentest;

namespace {

// One step of a script: print text (len bytes, NULs included), change the
// attribute, move the cursor, or read the screen in the middle.
struct Step {
  enum Kind { print, attr, move, peek, save, row } kind;
  std::string text;
  int a = 0, b = 0;
};

Step printed(const std::string& s) { return {Step::print, s}; }
Step attribute(int a) { return {Step::attr, "", a}; }
Step moveto(int col, int row) { return {Step::move, "", col, row}; }
Step peeked() { return {Step::peek, ""}; }
Step saved() { return {Step::save, ""}; }
Step rowread(int r) { return {Step::row, "", r}; }

struct HoldCase {
  const char* name;
  int l, t, r, b, scroll;
  int x, y;  // cursor at the start
  std::vector<Step> steps;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

// A report's worth of lines of every length, some longer than the window,
// with the attribute changed between them as the reports change it.
std::vector<Step> reportlines(int count) {
  std::vector<Step> s;
  for (int i = 0; i < count; ++i) {
    s.push_back(attribute(i % 3 == 0 ? 0x1F : i % 3 == 1 ? 0x1A : 0x1E));
    std::string line = "\nLine " + std::to_string(i) + ": ";
    line += std::string(size_t(i * 37 % 190), char('a' + i % 26));
    s.push_back(printed(line + "\n"));
  }
  return s;
}

// count lines of 60 glyphs in one attribute: the console moves its kept
// text to the front after about 1,070 of them.
std::vector<Step> samelines(int count) {
  std::vector<Step> s;
  for (int i = 0; i < count; ++i) s.push_back(printed("\n" + std::string(60, char('A' + i % 26))));
  return s;
}

// Joins scripts.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Puts a distinct character on every cell, in attributes that differ.
void marked() {
  for (int i = 0; i < 2000; ++i) {
    platform::cells()[2 * i] = static_cast<uint8_t>('A' + i % 26);
    platform::cells()[2 * i + 1] = static_cast<uint8_t>(0x20 + i % 7);
  }
}

// What a script leaves: every screen byte, then the cursor.
struct Result {
  std::string cells;
  int x, y;
  std::vector<std::string> reads;  // what the readers in the middle saw
  int bells;
};

std::string screenbytes() { return std::string(reinterpret_cast<const char*>(platform::cells()), 4000); }

// Runs the script of c from a marked screen, holding or not.
Result run(const HoldCase& c, bool hold) {
  marked();
  setattr(0x07);
  setwindow(nullptr, int16_t(c.l), int16_t(c.t), int16_t(c.r), int16_t(c.b), int16_t(c.scroll));
  locate(int16_t(c.x), int16_t(c.y));
  consolehold(hold);
  platform::headlessreset();
  Result res;
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case Step::print: scrwrite(s.text.data(), int(s.text.size())); break;
      case Step::attr: setattr(uint8_t(s.a)); break;
      case Step::move: locate(int16_t(s.a), int16_t(s.b)); break;
      case Step::peek:
        res.reads.push_back(std::to_string(scrpeek(int16_t((c.b * 80 + c.l) * 2))) + " " +
                            std::to_string(curx()) + "," + std::to_string(cury()));
        break;
      case Step::save: {
        std::string buf(4000, '\0');
        scrsave(buf.data(), 0, 4000);
        res.reads.push_back(buf);
        break;
      }
      case Step::row: res.reads.push_back(platform::rowtext(s.a)); break;
    }
  }
  res.x = curx();
  res.y = cury();
  res.bells = platform::bells();
  consolehold(0);
  res.cells = screenbytes();
  return res;
}

class ConsoleHold : public Screen, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(ConsoleHold, LeavesTheBytesOfPrintingStraightIntoTheCells) {
  const HoldCase& c = GetParam();
  Result straight = run(c, false);
  Result held = run(c, true);
  EXPECT_EQ(held.x, straight.x);
  EXPECT_EQ(held.y, straight.y);
  EXPECT_EQ(held.bells, straight.bells);
  ASSERT_EQ(held.reads.size(), straight.reads.size());
  for (size_t i = 0; i < held.reads.size(); ++i) EXPECT_TRUE(held.reads[i] == straight.reads[i]) << "read " << i;
  for (int off = 0; off < 4000; ++off)
    ASSERT_EQ(uint8_t(held.cells[size_t(off)]), uint8_t(straight.cells[size_t(off)]))
        << "cell " << off / 2 % 80 << "," << off / 160 << (off % 2 ? " attribute" : " character");
  int x, y;
  platform::getcursor(&x, &y);
  EXPECT_EQ(x, straight.x);
  EXPECT_EQ(y, straight.y);
}

const std::string nul("ab\0cd", 5);

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleHold,
    ::testing::Values(
        HoldCase{"reportWindowManyLines", 2, 3, 77, 22, 1, 2, 3, reportlines(300)},
        HoldCase{"wholeScreen", 0, 0, 79, 24, 1, 0, 0, reportlines(120)},
        HoldCase{"smallWindow", 10, 5, 30, 15, 1, 12, 6, reportlines(90)},
        HoldCase{"oneRowWindow", 4, 9, 60, 9, 1, 4, 9, reportlines(40)},
        HoldCase{"controlCharacters", 2, 3, 77, 22, 1, 2, 3,
                 reportlines(30) + std::vector<Step>{
                     printed("tab\there\tand\rover\n"), printed("\b\b\bback"), printed("\x07rung\n"),
                     printed(std::string(200, 'w') + "\r\b!"), printed("\x0c" "after the form feed\n"),
                     printed(nul + "ef\n"), printed("\x01\x1b\xff\xdb glyphs\n")} +
                     reportlines(40)},
        HoldCase{"backspaceAtTheTopLeft", 2, 3, 77, 22, 1, 2, 3,
                 {printed("\x0c\b\b\bx\n\b\b"), attribute(0x4E), printed("y")}},
        HoldCase{"readersBetweenLines", 2, 3, 77, 22, 1, 2, 3,
                 reportlines(50) + std::vector<Step>{peeked(), rowread(22), rowread(3)} + reportlines(50) +
                     std::vector<Step>{saved()} + reportlines(25) +
                     std::vector<Step>{moveto(18, 23), printed("<< prompt >>"), moveto(2, 22)} +
                     reportlines(25)},
        HoldCase{"cursorRightOfTheWindow", 10, 5, 30, 15, 1, 50, 7, reportlines(30)},
        HoldCase{"cursorBelowTheWindow", 10, 5, 30, 15, 1, 20, 19, reportlines(30)},
        HoldCase{"windowThatDoesNotScroll", 12, 10, 70, 14, 0, 12, 10, reportlines(30)},
        // One text longer than the window's rows times its width, then lines.
        HoldCase{"textLongerThanTheWindow", 2, 3, 77, 22, 1, 2, 3,
                 reportlines(5) + std::vector<Step>{printed(std::string(76 * 20 * 3 + 17, 'L') + "end\n")} +
                     reportlines(3)},
        HoldCase{"crAndBackspaceAcrossAWrap", 2, 3, 77, 22, 1, 2, 3,
                 reportlines(40) + std::vector<Step>{printed(std::string(76, 'w') + "\rcr after the wrap\n"),
                                                     printed(std::string(77, 'v') + "\b\b\bx\n"),
                                                     printed(std::string(76, 'u') + "\b\b"), attribute(0x4F),
                                                     printed("yy\n")}},
        // Bells, attribute changes and readers with the window's height of
        // lines give or take one between them (where the kept text starts).
        HoldCase{"bellsAttributesAndHeights", 2, 3, 77, 22, 1, 2, 3,
                 reportlines(19) + std::vector<Step>{peeked()} + reportlines(20) + std::vector<Step>{peeked()} +
                     reportlines(21) + std::vector<Step>{printed("ring\x07ring\x07\n"), attribute(0x2C),
                                                         printed("a\x07b\n\n\n"), attribute(0x3D), peeked()} +
                     reportlines(18) + std::vector<Step>{attribute(0x5A), printed("\n\n")}},
        HoldCase{"formFeedThenAFewLines", 10, 5, 30, 15, 1, 12, 6,
                 reportlines(30) + std::vector<Step>{attribute(0x61), printed("\x0c"), attribute(0x17),
                                                     printed("one\ntwo"), attribute(0x25), printed("\x0cthree\n")}},
        // More text than the console keeps without drawing it: carriage
        // returns that never scroll, and a text cut into several pieces.
        HoldCase{"carriageReturnsWithoutAScroll", 2, 3, 77, 22, 1, 2, 3,
                 reportlines(3) + std::vector<Step>(12, printed([] {
                   std::string t;
                   for (int i = 0; i < 600; ++i) t += i % 2 ? "crossed out\r" : "CROSSED\tOUT\r";
                   return t;
                 }())) + std::vector<Step>{printed("\n")}},
        HoldCase{"linesBeyondWhatIsKeptAtOnce", 2, 3, 77, 22, 1, 2, 3,
                 reportlines(700) + std::vector<Step>{peeked()} + reportlines(1300)},
        HoldCase{"readersJustAfterTheKeptTextMoved", 2, 3, 77, 22, 1, 2, 3,
                 samelines(1072) + std::vector<Step>{peeked()} + samelines(1076) + std::vector<Step>{peeked()} +
                     samelines(1080) + std::vector<Step>{peeked()} + samelines(1086) +
                     std::vector<Step>{peeked()}},
        HoldCase{"piecesOfALongText", 10, 5, 30, 15, 1, 12, 6,
                 {printed([] {
                   std::string t;
                   for (int i = 0; i < 4000; ++i) t += i % 97 == 0 ? "\n" : i % 89 == 0 ? "\b" : std::string(1, char('!' + i % 90));
                   return t;
                 }())}},
        HoldCase{"oneRowWindowLongText", 4, 9, 60, 9, 1, 4, 9,
                 reportlines(10) + std::vector<Step>{printed(std::string(500, 'o') + "\b\b\rx")}}),
    [](const auto& info) { return std::string(info.param.name); });

// While holding, the lines do not reach the cells until something reads or
// shows them; then they are there.
TEST_F(Screen, HeldLinesReachTheCellsOnlyWhenRead) {
  marked();
  std::string before = screenbytes();
  setattr(0x1F);
  setwindow(nullptr, 2, 3, 77, 22, 1);
  locate(2, 3);
  consolehold(1);
  for (int i = 0; i < 40; ++i) scrprintf("\nline %d\n", i);
  EXPECT_EQ(screenbytes(), before);
  EXPECT_EQ(curx(), 2);
  EXPECT_EQ(cury(), 22);
  EXPECT_NE(platform::rowtext(21).find("line 39"), std::string::npos);
  EXPECT_EQ(text(21, 2, 8), "line 39");
  EXPECT_EQ(text(19, 2, 8), "line 38");
  EXPECT_EQ(at(2, 19), 0x1F);
  consolehold(0);
}

}  // namespace
