// A small program on the platform display for the terminal tests:
//   keyecho keys          shows READY, then every key value in hex until "q"
//                         or two ESC in a row; "h", "n" and "b" also set the
//                         cursor hidden, normal (6,7) or large (4,7); "g"
//                         rings the bell
//   keyecho glyphs        the frame and block glyphs of CP437, until a key
//   keyecho colours       a few PC attributes, until a key
//   keyecho allglyphs     every CP437 code, 16 a row from row 2, code c at
//                         column 4 + 2 * (c % 16), until a key
//   keyecho end CODE      READY until a key, then a lasting screen, a line on
//                         standard error, and exit with CODE (90: like the
//                         fatal path, lasting rows to standard error)
//   keyecho args A...     the CP437 bytes of the arguments in hex, then ends
//   keyecho crash         READY until a key, then a segmentation fault
//   keyecho region        READY until a key, then a scroll region of rows 5
//                         to 10 set on the terminal and 10000 bytes on
//                         standard error (lines "E00001" ...), exit 0
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc.h"

namespace {

// Writes text at column, row in an attribute.
void put(int col, int row, const std::string& text, uint8_t attr = 0x07) {
  uint8_t* cell = platform::cells() + (row * platform::cols + col) * 2;
  for (unsigned char c : text) {
    *cell++ = c;
    *cell++ = attr;
  }
  platform::touched();
}

// Blanks the whole screen.
void clear() {
  for (int i = 0; i < platform::screenbytes; i += 2) {
    platform::cells()[i] = ' ';
    platform::cells()[i + 1] = 0x07;
  }
}

// Echoes key values: the last on row 1, all of them from row 3 on.
int keys() {
  put(0, 0, "READY");
  std::string log;
  int last = 0;
  for (int n = 0;; n++) {
    int k = platform::readkey();
    if (k == 'h') platform::setcursortype(0x20, 0);
    if (k == 'n') platform::setcursortype(6, 7);
    if (k == 'b') platform::setcursortype(4, 7);
    if (k == 'g') platform::bell();
    char hex[8];
    snprintf(hex, sizeof hex, "%04X", k);
    put(0, 1, std::string("KEY ") + hex + " #" + std::to_string(n + 1) + "   ");
    log += std::string(hex) + " ";
    for (size_t i = 0; i * 80 < log.size() && i < 20; i++) put(0, 3 + static_cast<int>(i), log.substr(i * 80, 80));
    if (k == 'q' || (k == 27 && last == 27)) return 0;
    last = k;
  }
}

// The line and block glyphs of a frame.
int glyphs() {
  put(0, 0, "READY");
  put(2, 2, "\xC9\xCD\xCD\xCB\xCD\xBB \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB\xDC\xDF");
  put(2, 3, "\xBA  \xBA \xBA \xB3 \xB3 \xB3 \x01\x02\x03\x10\x11\x82\xE1\xFB");
  put(2, 4, "\xC8\xCD\xCD\xCA\xCD\xBC \xC0\xC4\xC1\xC4\xD9");
  platform::readkey();
  return 0;
}

// Every CP437 code in a 16 by 16 grid.
int allglyphs() {
  put(0, 0, "READY");
  for (int c = 0; c < 256; c++) put(4 + 2 * (c % 16), 2 + c / 16, std::string(1, static_cast<char>(c)));
  platform::readkey();
  return 0;
}

// Text in a few PC attributes.
int colours() {
  put(0, 0, "READY");
  put(0, 2, "WHITE ON RED", 0x4F);
  put(0, 3, "YELLOW ON BLUE", 0x1E);
  put(0, 4, "RED ON BLACK", 0x04);
  put(0, 5, "BLINKING GREEN", 0x8A);
  put(0, 6, "BLACK ON GREY", 0x70);
  put(0, 8, "YELLOW ON GREY", 0x7E);  // the highlighted list entry
  put(0, 7, "MODE " + std::to_string(platform::videomode()));
  platform::readkey();
  return 0;
}

// A lasting screen and held error output, then the given exit status.
int end(int code) {
  put(0, 0, "READY");
  platform::setcursortype(6, 7);
  platform::readkey();
  clear();
  put(2, 3, "LASTING ROW", 0x1F);
  put(2, 5, "SECOND ROW");
  fputs("held error text\n", stderr);
  if (code == 90) {
    platform::lastingto(2);
    exit(90);
  }
  return code;
}

// A scroll region left set and more error output than one read of the held
// copy, while the screen is up.
int region() {
  put(0, 0, "READY");
  platform::readkey();
  fputs("\033[5;10r", stdout);
  fflush(stdout);
  for (int i = 1; i <= 1250; i++) fprintf(stderr, "E%05d\n", i);
  return 0;
}

// A crash while the screen is up.
int crash() {
  put(0, 0, "READY");
  platform::readkey();
  raise(SIGSEGV);
  return 0;
}

// The arguments as converted by start(), in hex.
int args(int argc, char** argv) {
  std::string line = "ARGS";
  for (int i = 2; i < argc; i++) {
    line += " ";
    for (unsigned char c : std::string(argv[i])) {
      char hex[4];
      snprintf(hex, sizeof hex, "%02X", c);
      line += hex;
    }
  }
  put(0, 0, line);
  return 0;
}

}  // namespace

// Dispatches on the first argument.
int main(int argc, char** argv) {
  platform::start(argc, argv);
  std::string mode = argc > 1 ? argv[1] : "keys";
  if (mode == "glyphs") return glyphs();
  if (mode == "colours") return colours();
  if (mode == "allglyphs") return allglyphs();
  if (mode == "end") return end(argc > 2 ? atoi(argv[2]) : 0);
  if (mode == "args") return args(argc, argv);
  if (mode == "crash") return crash();
  if (mode == "region") return region();
  return keys();
}
