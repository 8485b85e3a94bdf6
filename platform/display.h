#pragma once
// The one small interface behind which the terminal display and the headless
// display are siblings. platform/pc.cpp owns the cell buffer and the cursor
// position and hands the work to whichever display was chosen at start.
#include <cstdint>

namespace platform {

class Display {
 public:
  virtual ~Display() = default;
  // Brings what is shown up to date with the cell buffer and the cursor.
  virtual void show() = 0;
  // Blocks for one key and returns its PC key value (27 for ESC).
  virtual int key() = 0;
  // One short tone.
  virtual void beep() = 0;
  // Cursor shape: 0 hidden, 1 underline, 2 block.
  virtual void shape(int s) = 0;
  // Video mode: 7 monochrome, 3 colour.
  virtual int mode() = 0;
  // Restores the terminal and prints the lasting rows to fd (0: none).
  virtual void end(int fd) = 0;
};

// The headless display (always available).
Display* headlessdisplay();

// The terminal display. When TERM names an entry terminfo lacks, the first of
// xterm-256color, xterm and vt100 that exists is used instead, with a line on
// standard error (held, so printed after the screen is left); when none can
// be set up, one line says so and the program ends with status 1. Null when
// TERM's own entry exists but cannot be set up (out of memory).
Display* terminaldisplay();

// 1 when the process should run headless: stdin or stdout not a terminal, no
// controlling terminal, TERM unset, empty or "dumb".
int wantheadless();

// The locale's character encoding: UTF-8, plain ASCII (the C locale, which
// says nothing about the bytes; UTF-8 terminals are taken for granted), or
// another (8-bit) encoding.
enum class Encoding { utf8, ascii, other };
// The encoding of the current locale.
Encoding localeencoding();

// The cursor shape of BIOS scan lines: 0 hidden (start line with 0x20),
// 1 underline, 2 block.
int shapeofscanlines(int start, int end);

// The cursor position kept by pc.cpp.
void cursorpos(int* col, int* row);

// The scan lines of the last setcursortype (6 and 7 before the first).
void cursorlines(int* start, int* end);

// Starts with display d, a test's own (which may hand the work on to the
// headless display): like startheadless() without arguments.
void startwith(Display* d);

// Ends the program at once with status: the display restored, held error
// output printed. Used for Ctrl-C typed as a key.
[[noreturn]] void quit(int status);

}  // namespace platform
