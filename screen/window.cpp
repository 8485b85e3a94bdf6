// Image windows: explode a rectangle of an image onto the screen from its
// centre, then shadow its right and bottom sides; and the origin.
#include "screen/window.h"

#include "screen/cells.h"
#include "support/keyboard.h"

namespace {

int16_t orgcol = 0, orgrow = 0;

// Byte offset of cell (col,row) in an image or the screen.
int cell(int col, int row) { return (row * 80 + col) * 2; }

// Geometry of one explode: the rectangle, its destination and centre.
struct Explode {
  const uint8_t* image;
  int x1, y1, x2, y2;
  int cx, cy, oddw, oddh;
};

// Copies the four corner runs of one explode step of half-sizes w and h.
void corners(const Explode& e, int w, int h) {
  for (int k = 0; k < h; ++k) {
    int top = e.cy - h + k + e.oddh, bottom = e.cy + k;
    int left = e.cx - w + e.oddw, right = e.cx;
    int itop = e.y1 + k, ibottom = e.y2 - h + k + 1, iright = e.x2 - w + 1;
    uint16_t n = static_cast<uint16_t>(2 * w);
    scrrestore(e.image + cell(e.x1, itop), cell(left, top), n);
    scrrestore(e.image + cell(iright, itop), cell(right, top), n);
    scrrestore(e.image + cell(e.x1, ibottom), cell(left, bottom), n);
    scrrestore(e.image + cell(iright, ibottom), cell(right, bottom), n);
  }
}

// Grows the rectangle from its centre, two columns and one row per step.
void explode(const Explode& e) {
  int wd = e.x2 - e.x1, ht = e.y2 - e.y1;
  int fw = (wd + 2) / 2, fh = (ht + 2) / 2;
  int w = fw - 1, h = fh - 1;
  while (w != fw || h != fh) {
    w = w + 2 > fw ? fw : w + 2;
    h = h + 1 > fh ? fh : h + 1;
    corners(e, w, h);
    waitms(10);
  }
}

// Darkens one screen cell: its attribute keeps only the foreground colour.
void darken(int col, int row) {
  int16_t off = static_cast<int16_t>(cell(col, row) + 1);
  scrpoke(off, scrpeek(off) & 0x07);
}

// Shadow of the window with top-left (x,y) and bottom-right (r,b).
void shadow(int x, int y, int r, int b) {
  if (b <= 23)
    for (int c = x + 2; c <= (r > 79 ? 79 : r); ++c) darken(c, b + 1);
  if (r > 78) return;
  for (int row = y; row <= b && row <= 23; ++row) {
    darken(r + 1, row + 1);
    if (r <= 77) darken(r + 2, row + 1);
  }
}

}  // namespace

int16_t imgwindow(const uint8_t* image, int16_t x1, int16_t y1, int16_t x2,
                  int16_t y2, int16_t x, int16_t y) {
  setorigin(x, y);
  int wd = x2 - x1, ht = y2 - y1;
  Explode e{image, x1, y1, x2, y2, x + (wd + 1) / 2, y + (ht + 1) / 2,
            (wd + 1) % 2, (ht + 1) % 2};
  explode(e);
  shadow(x, y, x + wd, y + ht);
  return 0;
}

int16_t imgshow(const uint8_t* image, int16_t x1, int16_t y1, int16_t x2,
                int16_t y2) {
  return imgwindow(image, x1, y1, x2, y2, x1, y1);
}

void setorigin(int16_t col, int16_t row) {
  orgcol = col;
  orgrow = row;
}

int16_t origincol() { return orgcol; }

int16_t originrow() { return orgrow; }
