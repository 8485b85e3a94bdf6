// Cursor shapes: the scan-line table per video mode and the shape history.
#include "tests/screen/platform_spy.h"
#include "tests/screen/screen_fixture.h"

using namespace screentest;

namespace {

// Brings the shape history back to its start values (nine 1s, current 1).
class Cursor : public Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    for (int i = 0; i < 10; ++i) cursorset(1);
    forcemode(-1);
    clearcursortypes();
  }
  void TearDown() override {
    forcemode(-1);
    Screen::TearDown();
  }
};

struct ShapeCase {
  int mode, shape;
  CursorType lines;
};

class CursorLines : public Cursor, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CursorLines, ShapeShowsTheScanLinesOfTheModeInForce) {
  ShapeCase c = GetParam();
  forcemode(c.mode);
  int asked = modequeries();
  cursorset(static_cast<int16_t>(c.shape));
  EXPECT_EQ(cursorget(), c.shape);
  ASSERT_EQ(cursortypes().size(), 1u);
  EXPECT_EQ(cursortypes()[0], c.lines);
  EXPECT_EQ(modequeries(), asked + 1);  // asked anew on every call
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorLines,
    ::testing::Values(ShapeCase{3, 0, {0x20, 0}}, ShapeCase{3, 1, {6, 7}},
                      ShapeCase{3, 2, {4, 7}}, ShapeCase{7, 0, {0x20, 0}},
                      ShapeCase{7, 1, {11, 12}}, ShapeCase{7, 2, {6, 12}},
                      ShapeCase{2, 2, {4, 7}}));

TEST_F(Cursor, BackReturnsTheShapesInReverseOrder) {
  cursorset(2);  // current before the pair below
  cursorset(0);
  cursorset(2);
  cursorback();
  EXPECT_EQ(cursorget(), 0);
  cursorback();
  EXPECT_EQ(cursorget(), 2);
  forcemode(7);
  clearcursortypes();
  cursorback();
  EXPECT_EQ(cursorget(), 1);
  ASSERT_EQ(cursortypes().size(), 1u);
  EXPECT_EQ(cursortypes()[0], (CursorType{11, 12}));
}

TEST_F(Cursor, MoreBacksThanSetsYieldTheNormalShape) {
  cursorset(0);
  cursorset(2);
  for (int i = 0; i < 12; ++i) cursorback();
  EXPECT_EQ(cursorget(), 1);
}

TEST_F(Cursor, HistoryKeepsNineShapes) {
  // Ten shapes pushed: the oldest (0) falls off, the ninth entry repeats.
  cursorset(0);
  for (int i = 0; i < 9; ++i) cursorset(static_cast<int16_t>(i % 2 ? 2 : 1));
  cursorset(0);
  std::vector<int> seen;
  for (int i = 0; i < 11; ++i) {
    cursorback();
    seen.push_back(cursorget());
  }
  // Pushed after the first 0: 1 2 1 2 1 2 1 2 1, then 0 pushes the last 1.
  std::vector<int> want = {1, 2, 1, 2, 1, 2, 1, 2, 1, 1, 1};
  EXPECT_EQ(seen, want);
}

}  // namespace
