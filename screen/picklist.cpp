// Pick list: a scrolling list of texts with a highlighted line, page keys,
// letter search and a "(more)" marker on the row below.
#include "screen/picklist.h"

#include <cstring>

#include "screen/console.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "support/keyboard.h"
#include "support/text.h"

uint8_t pickhigh = 0x70;
uint8_t picknorm = 0x1F;

namespace {

constexpr int prefixmax = 39;

// State of the list being shown.
struct List {
  const char* const* items;
  int16_t count, left, top, rows, width;
  int16_t current, first;
  uint8_t saved[160];
  int16_t start, column;
  char prefix[prefixmax + 1];
  int16_t prefixlen;
};

// Byte offset of the row below the list at its left column.
int16_t belowoffset(const List& l) {
  return static_cast<int16_t>(((l.top + l.rows) * 80 + l.left) * 2);
}

// Draws the visible lines and the "(more)" marker or the saved row below.
void draw(const List& l) {
  for (int16_t j = 0; j < l.rows; ++j) {
    int16_t i = l.first + j;
    setattr(i == l.current ? pickhigh : picknorm);
    locate(l.left, l.top + j);
    if (i < l.count)
      scrprintf("%s", spr("%-*.*s", l.width, l.width, l.items[i]));
    else
      scrprintf("%s", spr("%-*s", l.width, ""));
  }
  if (l.first + l.rows < l.count && l.width >= 6) {
    setattr(l.saved[1]);
    locate(l.left + (l.width - 6) / 2, l.top + l.rows);
    scrprintf("(more)");
  } else {
    scrrestore(l.saved, belowoffset(l), static_cast<uint16_t>(l.width * 2));
  }
}

// Index of the first entry matching c at the search column, or -1.
int16_t match(const List& l, int c) {
  for (int16_t i = 0; i < l.count; ++i) {
    const char* t = l.items[i];
    if (static_cast<int16_t>(strlen(t)) < l.column) continue;
    if (asciiupper(static_cast<uint8_t>(t[l.column])) != c) continue;
    if (l.column == l.start || isprefix(l.prefix, t + l.start)) return i;
  }
  return -1;
}

// Empties the prefix: the search looks at the start column again.
void restart(List& l) {
  l.column = l.start;
  l.prefixlen = 0;
  l.prefix[0] = 0;
}

// Extends the prefix with the matched entry's character; -1 when it is full.
int16_t extend(List& l, int c) {
  int16_t i = l.prefixlen < prefixmax ? match(l, c) : -1;
  if (i < 0) return -1;
  l.prefix[l.prefixlen++] = l.items[i][l.column];
  l.prefix[l.prefixlen] = 0;
  ++l.column;
  return i;
}

// Letter search for key k; selects and shows the entry found.
void search(List& l, uint16_t k) {
  int c = asciiupper(k & 0xFF);
  int16_t i = extend(l, c);
  if (i < 0 && l.column != l.start) {
    restart(l);
    i = extend(l, c);
  }
  if (i < 0) return;
  l.current = i;
  if (i < l.first || i >= l.first + l.rows) {
    int16_t f = i - l.rows / 2;
    if (f > l.count - l.rows) f = l.count - l.rows;
    l.first = f < 0 ? 0 : f;
  }
  draw(l);
}

// Moves the selection up one line, scrolling at the top.
void lineup(List& l) {
  if (l.current == 0) return;
  if (l.current == l.first) --l.first;
  --l.current;
  draw(l);
}

// Moves the selection down one line, scrolling at the bottom.
void linedown(List& l) {
  if (l.current + 1 >= l.count) return;
  if (l.current == l.first + l.rows - 1) ++l.first;
  ++l.current;
  draw(l);
}

// Moves selection and view one page up.
void pageup(List& l) {
  l.current -= l.rows;
  l.first -= l.rows;
  if (l.current < 0)
    l.current = l.first = 0;
  else if (l.first < 0)
    l.first = 0;
  draw(l);
}

// Moves selection and view one page down.
void pagedown(List& l) {
  l.current += l.rows;
  l.first += l.rows;
  if (l.current >= l.count) l.current = l.count - 1;
  if (l.first + l.rows >= l.count)
    l.first = l.count > l.rows ? l.count - l.rows : 0;
  draw(l);
}

// Handles one key; 1 with *result set when the list ends.
int handle(List& l, uint16_t k, int16_t escok, int16_t* result) {
  switch (k) {
    case keyenter:
      // An empty list has no entry to choose.
      if (l.count <= 0) return 0;
      *result = l.current;
      return 1;
    case keyesc:
      if (!escok) return 0;
      *result = -27;
      return 1;
    case keyup: lineup(l); return 0;
    case keydown: linedown(l); return 0;
    case keypgup: pageup(l); return 0;
    case keypgdn: pagedown(l); return 0;
  }
  search(l, k);
  return 0;
}

// Number of blanks at the start of a text.
int16_t leading(const char* t) {
  int16_t n = 0;
  while (t[n] == ' ') ++n;
  return n;
}

}  // namespace

// Shows the list in (x1,y1)-(x2,y2) relative to the origin and lets the user
// choose; the entry's index, or -27 after an allowed ESC.
int16_t picklist(int16_t count, const char* const* items, int16_t x1,
                 int16_t y1, int16_t x2, int16_t y2, int16_t escok) {
  List l{};
  l.items = items;
  l.count = count;
  l.left = x1 + origincol();
  l.top = y1 + originrow();
  l.rows = y2 - y1 + 1;
  l.width = x2 - x1 + 1 > 80 ? 80 : x2 - x1 + 1;
  l.start = count > 0 ? leading(items[0]) : 0;
  restart(l);
  scrsave(l.saved, belowoffset(l), static_cast<uint16_t>(l.width * 2));
  draw(l);
  cursorset(0);
  int16_t result = 0;
  while (!handle(l, getkey(), escok, &result)) {
  }
  cursorback();
  return result;
}
