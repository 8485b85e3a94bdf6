// Image windows: the exploded rectangle, its shadow at every screen edge, the
// origin and the pause.
#include <chrono>
#include <cstring>
#include <ostream>

#include "tests/screen/screen_fixture.h"

using namespace screentest;

namespace {

// The source rectangle x1..x2, y1..y2 in the image, both ends included, and the screen cell (x,y)
// that receives its top left corner.
struct WindowCase {
  const char* name;
  int x1, y1, x2, y2, x, y;
};

// Names the case in test output.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// 1 when screen cell (c,r) lies in the shadow of the window at (x,y) with
// last column rt and last row bt: a band of two columns right of the window
// from one row below its top, and a row below it from two columns in.
bool inshadow(int c, int r, int x, int y, int rt, int bt) {
  if (c >= x && c <= rt && r >= y && r <= bt) return false;
  // For odd9x5 at (20,8) the window ends at column 28 and row 12, so this band is row 13, columns
  // 22 to 30, and the band on the right is columns 29 and 30, rows 9 to 13. They overlap in the
  // corner, which must still be darkened just once. Nothing is clipped here, because the caller
  // asks only about cells on the screen.
  if (r == bt + 1 && c >= x + 2 && c <= rt + 2) return true;
  return r >= y + 1 && r <= bt + 1 && c >= rt + 1 && c <= rt + 2;
}

// Deriving from Screen gives each geometry a freshly reset display and origin (0,0), so no case
// sees the window or shadow of the one before.
class Window : public Screen, public ::testing::WithParamInterface<WindowCase> {
 protected:
  ScreenImage image{}, before{};
};

TEST_P(Window, ReproducesTheRectangleAndShadowsOnlyItsBands) {
  WindowCase w = GetParam();
  pattern(image, 11);
  // The seeds differ by 36, which is no multiple of 90 or 128. Each cell therefore has a different
  // character and a different attribute in the two patterns, and a cell taken from the wrong one
  // is noticed.
  pattern(before, 47);
  memcpy(platform::cells(), before, 4000);
  imgwindow(image, w.x1, w.y1, w.x2, w.y2, w.x, w.y);
  // The last column and row on the screen: the start plus the rectangle's size less one.
  int rt = w.x + w.x2 - w.x1, bt = w.y + w.y2 - w.y1;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      int off = (r * 80 + c) * 2;
      uint8_t wantc = before[off], wanta = before[off + 1];
      if (c >= w.x && c <= rt && r >= w.y && r <= bt) {
        // Maps the screen cell back to its image cell. In odd9x5 screen cell (20,8) comes from
        // image cell (3,2), byte offset (2 * 80 + 3) * 2 = 326.
        int src = ((w.y1 + r - w.y) * 80 + w.x1 + c - w.x) * 2;
        wantc = image[src];
        wanta = image[src + 1];
      } else if (inshadow(c, r, w.x, w.y, rt, bt)) {
        // A shadow leaves the character alone and keeps only the low three bits of the attribute,
        // so 0x1F becomes 0x07: background and brightness go, the basic foreground colour stays.
        wanta &= 0x07;
      }
      // ASSERT ends the case at the first wrong cell instead of reporting up to 2000 of them.
      ASSERT_EQ(ch(c, r), wantc) << "character at " << c << "," << r;
      ASSERT_EQ(at(c, r), wanta) << "attribute at " << c << "," << r;
    }
  EXPECT_EQ(origincol(), w.x);
  EXPECT_EQ(originrow(), w.y);
}

// The positions try each way the shadow can meet an edge. A window ending in column 78 has room
// for one shadow column, in 77 for both and in 79 for none; one ending in row 23 still has its
// lower band in row 24, and one ending in row 24 has none. The small and the odd and even sizes
// vary the rectangle that the explosion has to grow to.
INSTANTIATE_TEST_SUITE_P(
    Geometry, Window,
    ::testing::Values(WindowCase{"odd9x5", 3, 2, 11, 6, 20, 8},
                      WindowCase{"even10x4", 30, 10, 39, 13, 5, 3},
                      WindowCase{"odd9x4", 0, 0, 8, 3, 40, 1},
                      WindowCase{"even10x5", 60, 19, 69, 23, 1, 1},
                      WindowCase{"onecell", 7, 7, 7, 7, 12, 4},
                      WindowCase{"twocells", 7, 7, 8, 7, 50, 20},
                      WindowCase{"fullwidthrows0to22", 0, 0, 79, 22, 0, 0},
                      WindowCase{"lastcolumn78", 10, 5, 30, 9, 58, 2},
                      WindowCase{"lastcolumn77", 10, 5, 30, 9, 57, 2},
                      WindowCase{"lastrow23", 2, 2, 12, 6, 30, 19},
                      WindowCase{"lastrow24", 2, 2, 12, 6, 30, 20},
                      WindowCase{"corner79x24", 0, 0, 9, 4, 70, 20},
                      WindowCase{"onecellat79x24", 0, 0, 0, 0, 79, 24},
                      WindowCase{"onecellat78x23", 0, 0, 0, 0, 78, 23},
                      WindowCase{"tall1x25", 5, 0, 5, 24, 40, 0},
                      WindowCase{"wide80x1", 0, 12, 79, 12, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, ShowOfTheWholeImageCopiesItExactlyWithoutShadow) {
  static ScreenImage image;
  pattern(image, 9);
  // An origin other than (0,0) beforehand, so that the zeros checked below must come from imgshow.
  setorigin(7, 7);
  imgshow(image, 0, 0, 79, 24);
  EXPECT_EQ(memcmp(platform::cells(), image, 4000), 0);
  EXPECT_EQ(origincol(), 0);
  EXPECT_EQ(originrow(), 0);
}

TEST_F(Screen, ShowPutsTheRectangleInItsOwnPlace) {
  static ScreenImage image;
  pattern(image, 21);
  scrclear(nullptr, 0x1F);
  imgshow(image, 20, 5, 59, 15);
  // 80 bytes are the 40 cells of columns 20 to 59; the first and last rows of the rectangle are
  // compared.
  EXPECT_EQ(memcmp(platform::cells() + (5 * 80 + 20) * 2, image + (5 * 80 + 20) * 2, 80), 0);
  EXPECT_EQ(memcmp(platform::cells() + (15 * 80 + 20) * 2, image + (15 * 80 + 20) * 2, 80), 0);
  EXPECT_EQ(at(21, 16), 0x1F);
  EXPECT_EQ(at(22, 16), 0x07);  // the band below starts two columns in
  EXPECT_EQ(at(61, 6), 0x07);   // the right band starts one row down
  EXPECT_EQ(at(61, 5), 0x1F);
  EXPECT_EQ(origincol(), 20);
  EXPECT_EQ(originrow(), 5);
}

TEST_F(Screen, FullWidthWindowShadowsTheRowBelowFromColumnTwo) {
  static ScreenImage image;
  pattern(image, 2);
  scrclear(nullptr, 0x1F);
  // With the last column at 79 the right band lies wholly off the screen. Its cells must not wrap
  // round to the start of the next row, which columns 0 and 1 of row 23 and the whole of row 24
  // would show.
  imgwindow(image, 0, 0, 79, 22, 0, 0);
  EXPECT_EQ(at(0, 23), 0x1F);
  EXPECT_EQ(at(1, 23), 0x1F);
  for (int c = 2; c < 80; ++c) ASSERT_EQ(at(c, 23), 0x07) << c;
  for (int c = 0; c < 80; ++c) ASSERT_EQ(at(c, 24), 0x1F) << c;
}

TEST_F(Screen, EveryWindowPausesAtLeastTenMilliseconds) {
  static ScreenImage image;
  // The smallest and the largest window, since the minimum pause must hold whatever the size.
  for (auto [x2, y2] : {std::pair{0, 0}, std::pair{79, 24}}) {
    auto t0 = std::chrono::steady_clock::now();
    imgwindow(image, 0, 0, static_cast<int16_t>(x2), static_cast<int16_t>(y2), 0, 0);
    // The cast rounds down, so a pause of 9.9 ms counts as 9 and fails.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0);
    EXPECT_GE(ms.count(), 10);
  }
}

TEST_F(Screen, SetOriginMovesTheOriginOnly) {
  uint8_t snapshot[4000];
  memcpy(snapshot, platform::cells(), 4000);
  setorigin(33, 11);
  EXPECT_EQ(origincol(), 33);
  EXPECT_EQ(originrow(), 11);
  EXPECT_EQ(memcmp(snapshot, platform::cells(), 4000), 0);
}

}  // namespace
