// Foreground colours for terminals with 8 colours. There a bright PC colour is
// its dark colour in bold, and the terminal's own palette (xterm's is the
// common model: light grey nearly white, dark yellow nearly yellow) brings
// some PC pairs so close that the text cannot be read: yellow on light grey,
// the highlighted list entry, is nearly white on white. Such a pair gets the
// nearest foreground that stands apart from its background.
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/term.h"

namespace platform {

namespace {

struct Rgb {
  int r, g, b;
};

// The PC's 16 colours as a VGA shows them, by PC colour number.
constexpr Rgb pccolour[16] = {
    {0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

// An 8-colour terminal's colours by PC colour number (xterm's defaults): the
// plain ones, and the brighter ones bold text shows on most such terminals.
constexpr Rgb termplain[8] = {
    {0, 0, 0},     {0, 0, 238},   {0, 205, 0},   {0, 205, 205},
    {205, 0, 0},   {205, 0, 205}, {205, 205, 0}, {229, 229, 229},
};
constexpr Rgb termbold[8] = {
    {127, 127, 127}, {92, 92, 255},  {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},     {255, 0, 255},  {255, 255, 0}, {255, 255, 255},
};

// Below this contrast ratio two colours are too close to read text on.
constexpr double apart = 1.5;

// Relative luminance of a colour (sRGB).
double luminance(Rgb c) {
  auto lin = [](int v) {
    double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Contrast ratio of two colours, 1 (the same) to 21 (black and white).
double contrast(Rgb a, Rgb b) {
  double la = luminance(a), lb = luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

// Squared distance of two colours.
int distance(Rgb a, Rgb b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// How a PC foreground shows on an 8-colour terminal (bright ones in bold).
Rgb shown(int fg) { return fg & 8 ? termbold[fg & 7] : termplain[fg & 7]; }

// The nearest readable dark colour for fg on bg, worked out.
int nearestreadable(int fg, int bg) {
  Rgb back = termplain[bg & 7];
  if (contrast(shown(fg), back) >= apart || contrast(pccolour[fg & 15], pccolour[bg & 7]) < apart)
    return fg & 7;
  int best = fg & 7, bestdistance = -1;
  for (int c = 0; c < 8; c++) {
    Rgb look = shown(c | (fg & 8));
    if (contrast(look, back) < apart) continue;
    int d = distance(look, pccolour[fg & 15]);
    if (bestdistance < 0 || d < bestdistance) best = c, bestdistance = d;
  }
  return best;
}

}  // namespace

// The dark PC colour (0..7) to draw foreground fg (0..15) with on background
// bg (0..7) on an 8-colour terminal; bold still marks a bright foreground.
// Pairs the PC itself shows alike (black on black) stay as they are. The 128
// answers are worked out once, at the first call: every drawn cell asks.
int eightcolourfg(int fg, int bg) {
  static const auto table = [] {
    std::array<std::array<uint8_t, 8>, 16> t{};
    for (int f = 0; f < 16; f++)
      for (int b = 0; b < 8; b++) t[f][b] = static_cast<uint8_t>(nearestreadable(f, b));
    return t;
  }();
  return table[fg & 15][bg & 7];
}

}  // namespace platform
