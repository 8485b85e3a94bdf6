// Console text output: characters written at the cursor straight into the
// cells of the screen (or a target image), wrapped, scrolled and steered by
// the control characters within the console window.
#include "screen/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/headless.h"
#include "platform/pc.h"
#include "screen/state.h"
#include "screen/cells.h"

namespace {

uint8_t attr = 0x07;
int left = 0, top = 0, right = 79, bottom = 24;
int scroll = 1;
uint8_t* target = nullptr;

// The held window (consolehold): while `held`, the rows of the scrolling
// window live in `ring` instead of the screen's cells, window row `top` in
// ring row `ringtop`, so that a scroll moves no cells; the cursor is `heldx`,
// `heldy`. Each ring row is a whole screen row; only columns left..right are
// used.
bool holding = false;
bool held = false;
uint8_t ring[25][160];
int ringtop = 0;
int heldx = 0, heldy = 0;

// Where one printed text goes and where its cursor stands.
struct Pen {
  uint8_t* cells;
  int x, y;
  bool held;  // rows top..bottom are the ring's
};

// The cells of row (on the screen) as the pen writes them.
uint8_t* rowcells(const Pen& p, int row) {
  if (!p.held) return p.cells + row * 160;
  int h = bottom - top + 1;
  return ring[(ringtop + row - top) % h];
}

// The cell address of (col,row), or null outside the screen.
uint8_t* at(const Pen& p, int col, int row) {
  if (col < 0 || row < 0 || row > 24 || col > 79) return nullptr;
  return rowcells(p, row) + col * 2;
}

// 1 when the window lies on the screen, scrolls, and goes to the screen.
int holdable() {
  return !target && scroll == 1 && left >= 0 && left <= right && right <= 79 && top >= 0 &&
         top <= bottom && bottom <= 24;
}

// Copies the window's columns of rows top..bottom between the ring and the
// cells (to the cells when out is set).
void ringcopy(bool out) {
  uint8_t* cells = screenbase();
  int h = bottom - top + 1;
  size_t n = size_t(right - left + 1) * 2;
  for (int row = top; row <= bottom; ++row) {
    uint8_t* screenrow = cells + row * 160 + left * 2;
    uint8_t* ringrow = ring[(ringtop + row - top) % h] + left * 2;
    if (out) memcpy(screenrow, ringrow, n);
    else memcpy(ringrow, screenrow, n);
  }
}

// Takes the window's rows into the ring when the text to print may be held
// there: holding on, a holdable window and the cursor inside it. 1 when the
// rows are held.
int takewindow() {
  if (held) return 1;
  if (!holding || !holdable()) return 0;
  int x, y;
  platform::getcursor(&x, &y);
  if (x < left || x > right || y < top || y > bottom) return 0;
  ringtop = 0;
  ringcopy(false);
  heldx = x;
  heldy = y;
  held = true;
  return 1;
}

// Writes character c in the attribute at (col,row) when that lies on the screen.
void put(const Pen& p, int col, int row, uint8_t c) {
  if (uint8_t* q = at(p, col, row)) {
    q[0] = c;
    q[1] = attr;
  }
}

// Blanks columns left..right of row in the attribute.
void blankrow(const Pen& p, int row) {
  if (row < 0 || row > 24) return;
  int from = left < 0 ? 0 : left, to = right > 79 ? 79 : right;
  if (from > to) return;
  // A whole row of blanks in the attribute, made again when it changes.
  static uint8_t blanks[160];
  static int blanksattr = -1;
  if (blanksattr != attr) {
    for (int i = 0; i < 160; i += 2) blanks[i] = ' ', blanks[i + 1] = attr;
    blanksattr = attr;
  }
  memcpy(rowcells(p, row) + from * 2, blanks, size_t(to - from + 1) * 2);
}

// Moves the window's rows top+1..bottom up one row and blanks the bottom row.
void scrollup(const Pen& p) {
  // Held rows: the ring turns, the old top row becomes the blank bottom row.
  if (p.held) {
    ringtop = (ringtop + 1) % (bottom - top + 1);
    blankrow(p, bottom);
    return;
  }
  int n = (right - left + 1) * 2;
  // A window on the screen: whole rows move as one block, else row by row.
  if (left >= 0 && left <= right && right <= 79 && top >= 0 && top <= bottom && bottom <= 24) {
    uint8_t* to = p.cells + (top * 80 + left) * 2;
    if (left == 0 && right == 79) memmove(to, to + 160, size_t(bottom - top) * 160);
    else
      for (int row = top; row < bottom; ++row, to += 160) memcpy(to, to + 160, size_t(n));
    blankrow(p, bottom);
    return;
  }
  for (int row = top; row < bottom; ++row) {
    uint8_t* to = at(p, left, row);
    uint8_t* from = at(p, left, row + 1);
    if (to && from && n > 0) memmove(to, from, n);
  }
  blankrow(p, bottom);
}

// Goes to the start of the next row, scrolling on the bottom row.
void newline(Pen& p) {
  p.x = left;
  if (p.y < bottom) {
    ++p.y;
    return;
  }
  p.y = bottom;
  if (scroll == 1) scrollup(p);
}

// Clears the window in the attribute and homes the cursor.
void formfeed(Pen& p) {
  for (int row = top; row <= bottom; ++row) blankrow(p, row);
  p.x = left;
  p.y = top;
}

// Steps back one cell, to the row above at the window's left, and blanks it.
void backspace(Pen& p) {
  if (p.x == left) {
    if (p.y == top) return;
    p.x = right;
    --p.y;
  } else {
    --p.x;
  }
  put(p, p.x, p.y, ' ');
}

// Writes one glyph at the cursor and moves on, wrapping at the right column.
void glyph(Pen& p, uint8_t c) {
  put(p, p.x, p.y, c);
  if (p.x == right) {
    newline(p);
    return;
  }
  // Right of the window the text goes on in memory order.
  if (++p.x > 79) {
    p.x = 0;
    ++p.y;
  }
}

// Applies one character of a printed text.
void emit(Pen& p, uint8_t c) {
  switch (c) {
    case 10: newline(p); break;
    case 13: p.x = left; break;
    case 12: formfeed(p); break;
    case 8: backspace(p); break;
    case 7: platform::bell(); break;
    default: glyph(p, c);
  }
}

// 1 for a character emit writes as a glyph.
constexpr int plainglyph(uint8_t c) { return c != 0 && c != 7 && c != 8 && c != 10 && c != 12 && c != 13; }

// plainglyph for every byte, looked up in runs of text.
struct GlyphTable {
  uint8_t plain[256];
  constexpr GlyphTable() : plain{} {
    for (int c = 0; c < 256; ++c) plain[c] = uint8_t(plainglyph(uint8_t(c)));
  }
};
constexpr GlyphTable glyphs;

// Keeps a cursor position on the screen for the platform.
int clampto(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// Prints n bytes of text at the cursor (up to a NUL).
void show(const char* text, int n) {
  Pen p{target ? target : screenbase(), 0, 0, false};
  if (takewindow()) {
    p.held = true;
    p.x = heldx;
    p.y = heldy;
  } else {
    platform::getcursor(&p.x, &p.y);
  }
  const char* s = text;
  const char* end = text + n;
  while (s < end && *s) {
    // A run of glyphs that stays left of the window's right column and on the
    // screen goes straight into the row's cells.
    if (plainglyph(uint8_t(*s)) && p.x >= 0 && p.x < right && p.x < 79 && p.y >= 0 && p.y <= 24) {
      uint8_t* q = rowcells(p, p.y) + p.x * 2;
      int room = (right < 79 ? right : 79) - p.x;
      const char* stop = end - s < room ? end : s + room;
      const char* r = s;
      while (r < stop && glyphs.plain[uint8_t(*r)]) ++r;
      int k = int(r - s);
      for (int i = 0; i < k; ++i) {
        q[2 * i] = uint8_t(s[i]);
        q[2 * i + 1] = attr;
      }
      s = r;
      p.x += k;
      continue;
    }
    emit(p, static_cast<uint8_t>(*s++));
  }
  // A held pen stays inside the window: wrapping, line feed, carriage return,
  // form feed and backspace all keep it there.
  if (p.held) {
    heldx = p.x;
    heldy = p.y;
    return;
  }
  platform::setcursor(clampto(p.x, 79), clampto(p.y, 24));
  if (!target) platform::touched();
}

}  // namespace

int16_t scrprintf(const char* fmt, ...) {
  if (!formatbuffer()) scrguard();
  char* buf = formatbuffer();
  // The format buffer is a heap block of its own: when the heap could not
  // supply it, the out-of-memory notice is printed through this one.
  static char spare[formatsize];
  if (!buf) buf = spare;
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, formatsize, fmt, ap);
  va_end(ap);
  show(buf, formatsize);
  // A longer text was cut to the buffer; report what was printed.
  if (n > formatsize - 1) n = formatsize - 1;
  return static_cast<int16_t>(n);
}

int16_t scrwrite(const char* text, int len) {
  if (!formatbuffer()) scrguard();
  int n = int(strnlen(text, size_t(len < 0 ? 0 : len)));
  if (n > formatsize - 1) n = formatsize - 1;
  show(text, n);
  return static_cast<int16_t>(n);
}

void setattr(uint8_t a) { attr = a; }

void locate(int16_t col, int16_t row) {
  consoledraw();
  platform::setcursor(col, row);
}

int16_t curx() {
  if (held) return static_cast<int16_t>(heldx);
  int x, y;
  platform::getcursor(&x, &y);
  return static_cast<int16_t>(x);
}

int16_t cury() {
  if (held) return static_cast<int16_t>(heldy);
  int x, y;
  platform::getcursor(&x, &y);
  return static_cast<int16_t>(y);
}

void consolehold(int on) {
  if (on && !holding) platform::beforeshowing(consoledraw);
  holding = on != 0;
  if (!holding) consoledraw();
}

void consoledraw() {
  if (!held) return;
  // Not held from here on: setcursor may show the screen, which draws again.
  held = false;
  ringcopy(true);
  platform::setcursor(heldx, heldy);
}

void setwindow(uint8_t* image, int16_t l, int16_t t, int16_t r, int16_t b,
               int16_t s) {
  consoledraw();
  target = image;
  left = static_cast<uint8_t>(l);
  top = static_cast<uint8_t>(t);
  right = static_cast<uint8_t>(r);
  bottom = static_cast<uint8_t>(b);
  scroll = static_cast<uint8_t>(s);
}
