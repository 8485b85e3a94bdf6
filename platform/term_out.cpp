// Drawing the cell buffer on the terminal through ncursesw: PC colours and
// attributes, CP437 glyphs, the cursor shape, and the lasting rows after the
// screen has been left.
#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <curses.h>

#include "platform/cp437.h"
#include "platform/lasting.h"
#include "platform/term.h"
#include "platform/pc.h"

namespace platform {

namespace {

// PC colour number -> ANSI colour number: red and blue bits swapped.
constexpr short ansicolour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct AcsGlyph {
  uint8_t code;
  char acs;  // the VT100 alternate character set letter
};

// Line and block glyphs drawn from the alternate character set when the
// locale cannot show them. The left half block, the half of a report's bar,
// has no glyph there: it is drawn as its ASCII character, so that a bar of
// six and a half blocks does not look like one of seven.
constexpr AcsGlyph acsglyphs[] = {
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'},
    {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'},
    {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'},
    {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'},
    {0xDA, 'l'}, {0xDB, '0'}, {0xDC, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xF8, 'f'},
    {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xE3, '{'}, {0x9C, '}'}, {0x04, '`'}, {0x07, '~'},
    {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},
};

// How one CP437 code is drawn on this terminal.
struct Glyph {
  wchar_t wide;  // the character to draw, or 0 when acs is used
  chtype acs;    // alternate character set glyph
  char text[8];  // what the lasting rows print (UTF-8 or ASCII)
};

Glyph glyphs[256];
int mono = 0;
int fgcolours = 16;  // 16: bright colours exist; 8: intensity as bold
uint8_t shadow[screenbytes];
int shownshape = -1, wantshape = 1;
bool toosmall = false;

// The notice shown while the terminal is smaller than 80x24, longest first:
// the longest that fits the width is shown (the last one fits 10 columns).
constexpr const char* smallmessages[] = {"Please enlarge the terminal to at least 80x24",
                                         "Enlarge the terminal to 80x24", "Need 80x24"};

// The ACS letter of a code, or 0.
char acsof(uint8_t c) {
  for (const auto& g : acsglyphs)
    if (g.code == c) return g.acs;
  return 0;
}

// Decides per code: Unicode where the locale shows it in one cell, else the
// alternate character set, else ASCII.
void makeglyphs() {
  bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int c = 0; c < 256; c++) {
    Glyph& g = glyphs[c];
    auto w = static_cast<wchar_t>(cp437glyph(static_cast<uint8_t>(c)));
    char mb[MB_LEN_MAX];
    mbstate_t st{};
    size_t n = wcrtomb(mb, w, &st);
    bool shows = n != static_cast<size_t>(-1) && n < sizeof g.text && wcwidth(w) == 1;
    g.wide = shows ? w : 0;
    g.acs = !shows && acsof(static_cast<uint8_t>(c)) ? NCURSES_ACS(acsof(static_cast<uint8_t>(c))) : 0;
    if (!g.wide && !g.acs) g.wide = static_cast<wchar_t>(cp437ascii(static_cast<uint8_t>(c)));
    if (shows && utf8) {
      memcpy(g.text, mb, n);
      g.text[n] = 0;
    } else {
      g.text[0] = shows ? mb[0] : cp437ascii(static_cast<uint8_t>(c));
      g.text[1] = 0;
    }
  }
}

// Colour pair of a PC foreground (0..15 or 0..7) and background; light grey
// on black is pair 0, the terminal's default pair.
short pairof(int fg, int bg) { return static_cast<short>(bg * fgcolours + (fg ^ 7)); }

// Sets up every colour pair.
void makepairs() {
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int bg = 0; bg < 8; bg++)
    for (int fg = 0; fg < fgcolours; fg++) {
      short p = pairof(fg, bg);
      short f = static_cast<short>(ansicolour[fg & 7] + (fg & 8));
      if (p > 0) init_pair(p, f, ansicolour[bg]);
    }
}

// ncurses attributes and pair of a PC attribute byte.
void lookof(uint8_t a, attr_t* attrs, short* pair) {
  int fg = a & 7, bright = a & 8, bg = (a >> 4) & 7;
  *attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
  *pair = 0;
  if (mono) {
    if (bright) *attrs |= A_BOLD;
    if (bg == 7) *attrs |= A_REVERSE;
    return;
  }
  if (fgcolours == 16) {
    *pair = pairof(fg | bright, bg);
  } else {
    *pair = pairof(eightcolourfg(fg | bright, bg), bg);
    if (bright) *attrs |= A_BOLD;
  }
}

// Draws one cell.
void drawcell(int col, int row, uint8_t ch, uint8_t a) {
  attr_t attrs;
  short pair;
  lookof(a, &attrs, &pair);
  const Glyph& g = glyphs[ch];
  if (g.acs) {
    mvaddch(row, col, g.acs | attrs | COLOR_PAIR(pair));
    return;
  }
  wchar_t w[2] = {g.wide, 0};
  cchar_t cc;
  setcchar(&cc, w, attrs, pair, nullptr);
  mvadd_wch(row, col, &cc);
}

// The one line shown while the terminal is smaller than 80x24.
void showsmall() {
  const char* message = smallmessages[std::size(smallmessages) - 1];
  for (const char* m : smallmessages)
    if (static_cast<int>(strlen(m)) <= COLS) {
      message = m;
      break;
    }
  erase();
  mvaddnstr(0, 0, message, COLS);
  curs_set(0);
  shownshape = -1;
  refresh();
}

// Sets the cursor's visibility for a shape and returns the sequence that sets
// its style, written once the frame is out.
std::string applyshape(int shape) {
  curs_set(shape == 0 ? 0 : 1);
  if (shape == 0) return "";
  const char* term = termtype();
  char ss[] = "Ss";
  const char* set = tigetstr(ss);
  if (term && strncmp(term, "linux", 5) == 0)
    return shape == 2 ? "\033[?4c" : "\033[?2c";  // Linux console cursor size
  if (set && set != reinterpret_cast<const char*>(-1))
    return padded(tiparm(set, shape == 2 ? 1 : 3));  // DECSCUSR: blinking block / underline
  return "";
}

// SGR for a PC attribute in the lasting rows.
std::string sgrof(uint8_t a) {
  int fg = a & 7, bright = a & 8, bg = (a >> 4) & 7;
  std::string s = "\033[0";  // SGR: reset, then the colours and attributes
  if (mono) {
    if (bright) s += ";1";
    if (bg == 7) s += ";7";
  } else if (fgcolours == 16) {
    s += ";" + std::to_string((bright ? 90 : 30) + ansicolour[fg]);
    s += ";" + std::to_string(40 + ansicolour[bg]);
  } else {
    if (bright) s += ";1";
    s += ";" + std::to_string(30 + ansicolour[eightcolourfg(fg | bright, bg)]) + ";" +
         std::to_string(40 + ansicolour[bg]);
  }
  if (a & 0x80) s += ";5";
  return s + "m";
}

// Where a lasting row ends: after the last visible cell or coloured background.
int rowend(const uint8_t* cells, int row) {
  int end = cols;
  while (end > 0) {
    const uint8_t* cell = cells + (row * cols + end - 1) * 2;
    bool blank = cell[0] == 0 || cell[0] == ' ' || cell[0] == 0xFF;
    if (!blank || (cell[1] & 0x70)) break;
    end--;
  }
  return end;
}

}  // namespace

void outinit(int monochrome) {
  mono = monochrome;
  makeglyphs();
  if (!mono) {
    start_color();
    fgcolours = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : 8;
    if (COLOR_PAIRS < 64) mono = 1;
    else makepairs();
  }
  memset(shadow, 0xFF, sizeof shadow);
}

void outshow(const uint8_t* cells, int col, int row, bool full) {
  if (LINES < 24 || COLS < 80) {
    if (!toosmall || full) showsmall();  // full: after a resize, fitted anew
    toosmall = true;
    return;
  }
  if (toosmall || full) memset(shadow, 0xFF, sizeof shadow);
  toosmall = false;
  int last = LINES < rows ? LINES : rows;
  for (int r = 0; r < last; r++)
    for (int c = 0; c < cols; c++) {
      int i = (r * cols + c) * 2;
      if (shadow[i] == cells[i] && shadow[i + 1] == cells[i + 1]) continue;
      drawcell(c, r, cells[i], cells[i + 1]);
      shadow[i] = cells[i];
      shadow[i + 1] = cells[i + 1];
    }
  std::string style;
  if (shownshape != wantshape) style = applyshape(wantshape);
  shownshape = wantshape;
  move(row < last ? row : last - 1, col);
  refresh();
  writeall(1, style.data(), style.size());
}

bool outtoosmall() { return toosmall; }

void outshape(int shape) { wantshape = shape; }

void outlasting(const uint8_t* cells, int fd) {
  int first, last;
  if (!lastingrange(cells, &first, &last)) return;
  std::string out;
  for (int r = first; r <= last; r++) {
    int end = rowend(cells, r);
    int cur = -1;
    for (int c = 0; c < end; c++) {
      const uint8_t* cell = cells + (r * cols + c) * 2;
      if (cell[1] != cur) out += sgrof(cell[1]);
      cur = cell[1];
      out += glyphs[cell[0]].acs ? std::string(1, cp437ascii(cell[0])) : glyphs[cell[0]].text;
    }
    out += "\033[0m\n";  // SGR 0: the row ends in the default attributes
  }
  writeall(fd, out.data(), out.size());
}

}  // namespace platform
