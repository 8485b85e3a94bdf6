// Line input field: one line of text edited in place on the screen; every
// typed key goes through the caller's filter.
#include "screen/field.h"

#include <cstring>

#include "screen/console.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "support/keyboard.h"
#include "support/text.h"

uint16_t fieldkey = 0;

namespace {

// State of the field being edited.
struct Field {
  int16_t col, row, length, pos;
  int insert;
  int16_t flags;
  char* buf;
  FieldFilter filter;
};

// Draws the field's text in attribute a and places or hides the cursor.
void draw(const Field& f, uint8_t a) {
  locate(f.col, f.row);
  setattr(a);
  scrprintf("%s", spr("%-*s", f.length, f.buf));
  if (f.flags & fieldfixed) {
    cursorset(0);
    return;
  }
  int16_t at = f.pos == f.length ? f.length - 1 : f.pos;
  locate(f.col + at, f.row);
}

// Calls the filter with the origin kept across the call.
int filtered(const Field& f, uint16_t k) {
  int16_t oc = origincol(), orow = originrow();
  int ok = f.filter(k, f.buf);
  setorigin(oc, orow);
  return ok;
}

// The character a key stores: its low byte, upper-cased with fieldupper.
char stored(const Field& f, uint16_t k) {
  char c = static_cast<char>(k & 0xFF);
  if (f.flags & fieldupper) c = asciiupper(c);
  return c;
}

// Handles a typed key (or the character under the cursor for Cursor right).
void typed(Field& f, uint16_t k, int insert) {
  int ok = filtered(f, k);
  if (!ok || f.pos >= f.length) return;
  if (insert) {
    int16_t t = trimlen(f.buf);
    if (t >= f.length) return;
    if (t > f.pos) memmove(f.buf + f.pos + 1, f.buf + f.pos, t - f.pos);
  }
  f.buf[f.pos++] = stored(f, k);
}

// Deletes the character at the position; a blank fills the field's end.
void erase(Field& f) {
  if (f.pos >= f.length) return;
  memmove(f.buf + f.pos, f.buf + f.pos + 1, f.length - f.pos - 1);
  f.buf[f.length - 1] = ' ';
}

// Cursor right: the character under the cursor retyped in overwrite mode.
int right(Field& f) {
  int16_t n = static_cast<int16_t>(strlen(f.buf));
  if (f.pos >= n - 1) return 0;
  uint16_t k = static_cast<uint8_t>(f.buf[f.pos]);
  typed(f, k, 0);
  fieldkey = k;
  return 1;
}

// Keys that move or edit; 1 when the key was one of them and could act.
int motion(Field& f, uint16_t k) {
  switch (k) {
    case keybksp:
      if (f.pos == 0) return 1;
      --f.pos;
      erase(f);
      return 1;
    case keydel: erase(f); return 1;
    case keyleft:
      if (f.pos == 0) return 0;
      --f.pos;
      return 1;
    case keyright: return right(f);
    case keyins:
      f.insert = !f.insert;
      cursorset(f.insert ? 2 : 1);
      return 1;
  }
  return 1;
}

// The outcome of one key: keep editing, finish or abandon.
enum Step { editing, finish, abandon };

// Handles one key read into fieldkey.
Step handle(Field& f, uint16_t k) {
  int fixed = f.flags & fieldfixed, leave = f.flags & fieldleave;
  switch (k) {
    case keyenter: return finish;
    case keyesc: return abandon;
    case keyhome: f.pos = 0; return editing;
    case keyend: f.pos = trimlen(f.buf); return editing;
    case keytab: case keybacktab: case keyup: case keydown:
      return leave ? finish : editing;
    case keybksp: case keydel: case keyleft: case keyright: case keyins:
      if (fixed) return editing;
      if (!motion(f, k) && leave) return finish;
      return editing;
  }
  typed(f, k, f.insert);
  return editing;
}

}  // namespace

int16_t fieldedit(int16_t col, int16_t row, int16_t width, char* buf,
                  FieldFilter filter, int16_t flags) {
  if (flags & fieldorigin) {
    col += origincol();
    row += originrow();
  }
  Field f{col, row, static_cast<int16_t>(width - 1), 0, 0, flags, buf, filter};
  uint8_t saveattr = scrpeek(static_cast<int16_t>((row * 80 + col) * 2 + 1));
  char saved[81];
  copypad(saved, buf, sizeof saved);
  padblank(buf, width);
  f.pos = trimlen(buf);
  int16_t shape = cursorget();
  cursorset(1);
  uint8_t editattr = scrcolor == 1 ? 0x0F : 0x70;
  draw(f, editattr);
  Step s;
  while ((s = handle(f, fieldkey = getkey())) == editing) draw(f, editattr);
  if (s == abandon) memcpy(buf, saved, strlen(saved) + 1);
  draw(f, saveattr);
  if (s == finish) trimcount(buf);
  cursorset(shape);
  return s == finish ? 1 : 0;
}
