// The built-in error box image and its drawing.
#include "fatalbox/errorbox.h"

#include <array>
#include <cstdint>

#include "screen/console.h"
#include "screen/cells.h"
#include "screen/window.h"

namespace {
constexpr uint8_t fullblock = 219, upperhalf = 223, lowerhalf = 220, blank = 32;
constexpr uint8_t outer = 0xDE, inner = 0x4E, inside = 0x4F;
constexpr int boxcols = 67, boxrows = 9, boxcells = 8 * 80 + boxcols;  // 707 cells

using Image = std::array<uint8_t, 4000>;

// Sets the cell at (col, row) of image.
constexpr void put(Image& img, int col, int row, uint8_t ch, uint8_t attr) {
  img[(row * 80 + col) * 2] = ch;
  img[(row * 80 + col) * 2 + 1] = attr;
}

// One row: outer frame cell, middle run of mid, outer frame cell.
constexpr void outerrow(Image& img, int row, uint8_t mid) {
  put(img, 0, row, fullblock, outer);
  for (int c = 1; c < boxcols - 1; ++c) put(img, c, row, mid, outer);
  put(img, boxcols - 1, row, fullblock, outer);
}

// One row inside the band: band, inner frame, 61 cells of fill, inner frame, band.
constexpr void innerrow(Image& img, int row, uint8_t fill, uint8_t fillattr) {
  put(img, 0, row, fullblock, outer);
  put(img, 1, row, blank, outer);
  put(img, 2, row, fullblock, inner);
  for (int c = 3; c < boxcols - 3; ++c) put(img, c, row, fill, fillattr);
  put(img, boxcols - 3, row, fullblock, inner);
  put(img, boxcols - 2, row, blank, outer);
  put(img, boxcols - 1, row, fullblock, outer);
}

// The error box in the top-left corner of a full-screen image; the cells
// right of and below it are blanks in 0x07 and never shown.
constexpr Image makeerrbox() {
  Image img{};
  for (int i = 0; i < 2000; ++i) img[i * 2] = blank, img[i * 2 + 1] = 0x07;
  outerrow(img, 0, upperhalf);
  innerrow(img, 1, upperhalf, inner);
  for (int r = 2; r <= 6; ++r) innerrow(img, r, blank, inside);
  innerrow(img, 7, lowerhalf, inner);
  outerrow(img, 8, lowerhalf);
  return img;
}

Image errbox = makeerrbox();
}  // namespace

// Adapts the box's attributes to the display and the blink setting, explodes
// it at column 7, row 8 and opens its inside for the text.
void fatalbox(int blink) {
  for (int i = 0; i < boxcells; ++i) {
    uint8_t& attr = errbox[i * 2 + 1];
    if (!scrcolor) attr = static_cast<uint8_t>((attr & 0x80) | 0x0F);
    if (!blink) attr &= 0x7F;
  }
  imgwindow(errbox.data(), 0, 0, boxcols - 1, boxrows - 1, 7, 8);
  setwindow(nullptr, 12, 10, 70, 14, 0);
  locate(12, 10);
  setattr(inside);
}
