// Foregrounds on 8-colour terminals: PC pairs an 8-colour palette would bring
// too close get the nearest colour that stands apart; all others stay.
#include <gtest/gtest.h>

#include "platform/term.h"

namespace {

struct PaletteCase {
  int attribute;  // PC attribute byte: background in bits 4-6, foreground 0-3
  int fg;         // the dark PC colour drawn (bold for a bright foreground)
};

TEST(EightColours, ClosePairsGetTheNearestReadableForeground) {
  const PaletteCase cases[] = {
      {0x7E, 0},  // yellow on light grey (the highlight): dark grey
      {0x7F, 0},  // white on light grey
      {0x7B, 1},  // light cyan on light grey: light blue
      {0x36, 4},  // brown on cyan: red
      {0x3E, 6},  // yellow on cyan: readable as it is
      {0x1E, 6},  // yellow on blue
      {0x4F, 7},  // white on red
      {0x70, 0},  // black on light grey
      {0x0A, 2},  // light green on black
      {0x2F, 7},  // white on green
      {0x00, 0},  // black on black: alike on the PC too, kept
      {0x77, 7},  // light grey on light grey: kept
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::eightcolourfg(c.attribute & 15, (c.attribute >> 4) & 7), c.fg)
        << std::hex << c.attribute;
}

}  // namespace
