// The screen the program draws on: the cell buffer, the cursor, and the
// display chosen at start (terminal or headless) that shows them.
#include "platform/pc.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/display.h"
#include "platform/headless.h"
#include "platform/localetext.h"
#include "platform/pckeys.h"

namespace platform {

namespace {

// Blank cells in light grey on black: what the screen holds before drawing.
constexpr std::array<uint8_t, screenbytes> blankscreen() {
  std::array<uint8_t, screenbytes> b{};
  for (int i = 0; i < screenbytes; i += 2) {
    b[i] = ' ';
    b[i + 1] = 0x07;
  }
  return b;
}

std::array<uint8_t, screenbytes> buffer = blankscreen();
int curcol = 0, currow = 0;
Display* display = nullptr;
int cursorstart = 6, cursorend = 7;  // scan lines of the last setcursortype
bool ended = false;
int lastingfd = 1;
long long lastshown = 0;  // milliseconds of the last show()

constexpr long long frameinterval = 16;  // about 60 frames per second

// Milliseconds on the monotonic clock.
long long nowms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Converts each argument from the locale's encoding to CP437 in place.
void convertargs(int argc, char** argv) {
  if (!argv) return;
  for (int i = 1; i < argc && argv[i]; i++) argcp437(argv[i]);
}

// Runs finish() from exit().
void atexitfinish() { finish(); }

// Common part of start() and startheadless().
void begin(Display* d, int argc, char** argv) {
  if (display) return;
  display = d;
  convertargs(argc, argv);
  std::atexit(atexitfinish);
}

}  // namespace

void start(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (display) return;
  Display* d = wantheadless() ? nullptr : terminaldisplay();
  begin(d ? d : headlessdisplay(), argc, argv);
}

void startheadless(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (!display) headlessinput(-1);
  begin(headlessdisplay(), argc, argv);
}

void startwith(Display* d) {
  std::setlocale(LC_ALL, "");
  if (!display) headlessinput(-1);
  begin(d, 0, nullptr);
}

void finish() {
  if (!display || ended) return;
  ended = true;
  display->show();
  display->end(lastingfd);
}

// Ends the program at once with the display restored.
void quit(int status) {
  finish();
  std::_Exit(status);
}

uint8_t* cells() { return buffer.data(); }

int videomode() { return display ? display->mode() : 3; }

Encoding localeencoding() {
  const char* cs = nl_langinfo(CODESET);
  if (strcmp(cs, "UTF-8") == 0) return Encoding::utf8;
  if (strcmp(cs, "ANSI_X3.4-1968") == 0) return Encoding::ascii;
  return Encoding::other;
}

int shapeofscanlines(int startline, int endline) {
  if (startline & 0x20) return 0;
  // The large shape covers at least a third of the cell (8 scan lines on
  // colour modes, 14 on monochrome); the normal one is a line or two.
  int cellheight = endline >= 8 ? 14 : 8;
  int height = endline - startline + 1;
  return height * 3 >= cellheight ? 2 : 1;
}

void setcursortype(int startline, int endline) {
  cursorstart = startline;
  cursorend = endline;
  if (display && !ended) display->shape(shapeofscanlines(startline, endline));
}

void getcursor(int* col, int* row) {
  if (col) *col = curcol;
  if (row) *row = currow;
}

void setcursor(int col, int row) {
  curcol = col < 0 ? 0 : col >= cols ? cols - 1 : col;
  currow = row < 0 ? 0 : row >= rows ? rows - 1 : row;
  touched();
}

void cursorpos(int* col, int* row) { getcursor(col, row); }

void cursorlines(int* start, int* end) {
  *start = cursorstart;
  *end = cursorend;
}

void bell() {
  if (display && !ended) display->beep();
}

int readkey() {
  if (!display) startheadless();
  if (!ended) display->show();
  lastshown = nowms();
  int k = ended ? pckey::esc : display->key();
  if (k == pckey::ctrlc) quit(130);
  return k;
}

void touched() {
  if (!display || ended) return;
  long long now = nowms();
  // Changes within a frame interval wait for the next touch, the next wait
  // for a key (flush) or the end.
  if (now - lastshown < frameinterval) return;
  display->show();
  lastshown = now;
}

void flush() {
  if (!display || ended) return;
  display->show();
  lastshown = nowms();
}

void lastingto(int fd) { lastingfd = fd; }

int headless() {
  if (!display) return wantheadless();
  return display == headlessdisplay() ? 1 : 0;
}

}  // namespace platform
