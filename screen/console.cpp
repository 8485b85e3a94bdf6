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

// The held text: what was printed into the held window since the ring was
// last brought up to date is kept as printed, not drawn (most of a report's
// lines scroll out of the window before anything shows it), with a NUL and
// the attribute byte where the attribute changes (a printed text ends at its
// NUL, so no text byte is one). Only the text from `base` on is kept: `base`
// says how the window stood there. The cursor is followed as the text comes.
struct Base {
  enum Kind { ring, scrolled, cleared } kind;  // the ring as it is; just scrolled; just cleared
  uint8_t attr;  // the attribute there
  int x, y;      // the cursor there (ring)
};
constexpr size_t logsize = size_t(1) << 16;
constexpr size_t piece = 4096;  // text taken into the log at a time
char logbuf[logsize];
size_t logstart = 0, logend = 0;
uint8_t logattr = 0x07;  // the attribute in effect at logend
Base base{Base::ring, 0x07, 0, 0};
// The offsets just after the latest scrolls of the held window (fewer than
// its height) and the attribute of the row each blanked.
struct Mark {
  size_t at;
  uint8_t attr;
};
Mark marks[32];  // a ring: index & 31
int markfirst = 0, markcount = 0;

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

// Empties the held text: its base is the ring as it stands, the cursor at
// (x,y) in the current attribute.
void restartlog(int x, int y) {
  base = {Base::ring, attr, x, y};
  logstart = logend = 0;
  logattr = attr;
  markfirst = markcount = 0;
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
  restartlog(x, y);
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

// Applies one character of a printed text; a bell rings only when bells is
// set (not when held text is drawn later).
void emit(Pen& p, uint8_t c, bool bells) {
  switch (c) {
    case 10: newline(p); break;
    case 13: p.x = left; break;
    case 12: formfeed(p); break;
    case 8: backspace(p); break;
    case 7:
      if (bells) platform::bell();
      break;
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

// The end of the run of plain glyphs from s (before end): eight bytes at a
// time while none of them is below 14, where all the others lie.
const char* plainrun(const char* s, const char* end) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  while (end - s >= 8) {
    uint64_t v;
    memcpy(&v, s, 8);
    // The lowest flagged byte is the first one below 14 (a borrow only
    // flags bytes above it).
    uint64_t low = (v - ones * 14) & ~v & highs;
    if (!low) {
      s += 8;
      continue;
    }
    const char* q = s + (__builtin_ctzll(low) >> 3);
    if (!glyphs.plain[uint8_t(*q)]) return q;
    s = q + 1;
  }
  while (s < end && glyphs.plain[uint8_t(*s)]) ++s;
  return s;
}

// Prints the text from s to end (up to a NUL) with the pen.
void drawtext(Pen& p, const char* s, const char* end, bool bells) {
  while (s < end && *s) {
    // A run of glyphs that stays left of the window's right column and on the
    // screen goes straight into the row's cells.
    if (plainglyph(uint8_t(*s)) && p.x >= 0 && p.x < right && p.x < 79 && p.y >= 0 && p.y <= 24) {
      uint8_t* q = rowcells(p, p.y) + p.x * 2;
      int room = (right < 79 ? right : 79) - p.x;
      const char* stop = end - s < room ? end : s + room;
      const char* r = plainrun(s, stop);
      int k = int(r - s);
      for (int i = 0; i < k; ++i) {
        q[2 * i] = uint8_t(s[i]);
        q[2 * i + 1] = attr;
      }
      s = r;
      p.x += k;
      continue;
    }
    emit(p, static_cast<uint8_t>(*s++), bells);
  }
}

// Brings the ring up to date: draws the held text from its base into it.
// The text is then empty, its base the ring as it stands.
void replay() {
  uint8_t now = attr;
  attr = base.attr;
  Pen p{nullptr, base.x, base.y, true};
  if (base.kind == Base::scrolled) {
    p.x = left;
    p.y = bottom;
    scrollup(p);
  } else if (base.kind == Base::cleared) {
    formfeed(p);
  }
  for (size_t i = logstart; i < logend;) {
    if (logbuf[i] == 0) {
      attr = uint8_t(logbuf[i + 1]);
      i += 2;
      continue;
    }
    const void* nul = memchr(logbuf + i, 0, logend - i);
    size_t stop = nul ? size_t(static_cast<const char*>(nul) - logbuf) : logend;
    drawtext(p, logbuf + i, logbuf + stop, false);
    i = stop;
  }
  attr = now;
  restartlog(heldx, heldy);
}

// Notes a scroll of the held window at offset at of the text. The window's
// height in scrolls from one leaves nothing of the rows before it: the text
// then starts there.
void heldscroll(size_t at) {
  int h = bottom - top + 1;
  marks[(markfirst + markcount) & 31] = {at, attr};
  if (++markcount < h) return;
  const Mark& m = marks[markfirst];
  base = {Base::scrolled, m.attr, 0, 0};
  logstart = m.at;
  markfirst = (markfirst + 1) & 31;
  --markcount;
}

// The held cursor to the start of the next row (at: the offset after the
// character that moved it).
void heldnewline(size_t at) {
  heldx = left;
  if (heldy < bottom) ++heldy;
  else heldscroll(at);
}

// Follows the held cursor over the text from s to end, which lies at offset
// at of the held text, as drawing it would move it; stops at a NUL or a bell
// and returns where it stopped.
const char* track(const char* s, const char* end, size_t at) {
  const char* p = s;
  while (p < end) {
    const char* r = plainrun(p, end);
    // Glyphs left of the right column only advance; the one there wraps.
    for (size_t k = size_t(r - p); k > 0;) {
      size_t room = size_t(right - heldx);
      if (k <= room) {
        heldx += int(k);
        break;
      }
      k -= room + 1;
      p += room + 1;
      heldnewline(at + size_t(p - s));
    }
    p = r;
    if (p == end) break;
    switch (uint8_t(*p)) {
      case 0:
      case 7: return p;
      case 10: heldnewline(at + size_t(p + 1 - s)); break;
      case 13: heldx = left; break;
      case 12:
        // A cleared window keeps nothing of the text before.
        heldx = left;
        heldy = top;
        base = {Base::cleared, attr, 0, 0};
        logstart = at + size_t(p + 1 - s);
        markfirst = markcount = 0;
        break;
      case 8:
        if (heldx != left) --heldx;
        else if (heldy != top) heldx = right, --heldy;
        break;
    }
    ++p;
  }
  return p;
}

// Makes room for n more bytes of held text: moves the text to the front, or
// when it still does not fit draws it into the ring.
void makeroom(size_t n) {
  if (logend + n <= logsize) return;
  memmove(logbuf, logbuf + logstart, logend - logstart);
  for (int i = 0; i < markcount; ++i) marks[(markfirst + i) & 31].at -= logstart;
  logend -= logstart;
  logstart = 0;
  if (logend + n > logsize) replay();
}

void show(const char* text, int n);

// Prints text from s to end (up to a NUL) into the held window: keeps it and
// follows the cursor; a bell rings where it stands in the text.
void holdtext(const char* s, const char* end) {
  while (s < end) {
    const char* e = size_t(end - s) > piece ? s + piece : end;
    makeroom(size_t(e - s) + 2);
    if (attr != logattr) {
      logbuf[logend++] = 0;
      logbuf[logend++] = char(attr);
      logattr = attr;
    }
    const char* stop = track(s, e, logend);
    memcpy(logbuf + logend, s, size_t(stop - s));
    logend += size_t(stop - s);
    s = stop;
    if (s == e) continue;
    if (*s == 0) return;
    platform::bell();
    ++s;
    // A display that showed the cells at the bell drew the text: the rest
    // goes the usual way.
    if (!held) return show(s, int(end - s));
  }
}

// Keeps a cursor position on the screen for the platform.
int clampto(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// Prints n bytes of text at the cursor (up to a NUL).
void show(const char* text, int n) {
  if (takewindow()) return holdtext(text, text + n);
  Pen p{target ? target : screenbase(), 0, 0, false};
  platform::getcursor(&p.x, &p.y);
  drawtext(p, text, text + n, true);
  platform::setcursor(clampto(p.x, 79), clampto(p.y, 24));
  if (!target) platform::touched();
}

}  // namespace

int16_t scrprintf(const char* fmt, ...) {
  if (!formatbuffer()) scrguard();
  // A format without conversions, or "%s" alone, is its text: shown as is,
  // cut where the format buffer would cut it.
  const char* pct = strchr(fmt, '%');
  if (!pct || (pct == fmt && fmt[1] == 's' && !fmt[2])) {
    const char* text = fmt;
    if (pct) {
      va_list ap;
      va_start(ap, fmt);
      text = va_arg(ap, const char*);
      va_end(ap);
    }
    if (text) {
      size_t n = strnlen(text, formatsize - 1);
      show(text, int(n));
      return static_cast<int16_t>(n);
    }
  }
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
  replay();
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
