// The cursor shape a pair of BIOS scan lines gives (platform/pc.cpp).
#include <gtest/gtest.h>

#include "platform/display.h"

namespace {

using namespace platform;

TEST(CursorShape, ScanLinePairsGiveTheThreeShapes) {
  struct Case {
    int start, end, shape;
  };
  constexpr Case cases[] = {{0x20, 0, 0}, {0x20, 7, 0}, {6, 7, 1}, {11, 12, 1}, {4, 7, 2}, {6, 12, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(shapeofscanlines(c.start, c.end), c.shape) << c.start << "," << c.end;
}

}  // namespace
