#pragma once
// What stands in for the PC's video memory, video BIOS, speaker and keyboard
// BIOS. The screen library and the keyboard code reach the display only through
// these calls; whether a terminal or the headless display serves them is
// decided once, by platform::start().
#include <cstdint>

namespace platform {

constexpr int cols = 80, rows = 25, screenbytes = cols * rows * 2;

// Sets up the display (terminal or headless), converts the command-line
// arguments to CP437 in place, and arranges for finish() at every exit
// (normal end, exit(), signals). Call first thing in main().
void start(int argc, char** argv);

// Restores the terminal and prints the lasting rows (see lastingto), then
// what was written to standard error while the screen was up. Safe to call
// more than once (later calls do nothing); also run automatically at exit.
void finish();

// The 4000-byte cell buffer that is the screen (character, attribute pairs).
uint8_t* cells();

// Video mode as the BIOS reports it: 7 for a monochrome display, 3 otherwise.
int videomode();

// Cursor shape by scan lines (start line with bit 5 set hides the cursor).
void setcursortype(int start, int end);

// Cursor position (column 0..79, row 0..24).
void getcursor(int* col, int* row);
// Moves the cursor (clipped to the screen).
void setcursor(int col, int row);

// One short tone.
void bell();

// Blocks for one key and returns its PC key value: a character code 1..255,
// or scan code * 256 for keys without one (0x4800 cursor up ...); 27 for ESC.
// Shows the screen first. Ctrl-C ends the program with status 130.
int readkey();

// The cells changed: shown at once, unless the screen was shown less than
// about 1/60 s ago; then with the next touched() after that, flush(),
// readkey() or the end. So continuous output is drawn at most about 60 times
// a second and never per character.
void touched();

// The program is about to wait (a key, a pause): show the screen now.
void flush();

// Where the lasting rows of the final screen go at exit: 1 standard output
// (the default), 2 standard error, 0 nowhere. The fatal path and the notices
// select 2. On a terminal they are printed in their colours after leaving the
// screen; headless, or on a stream that is no terminal, as plain UTF-8 text.
// The lasting rows are the rows from the first to the last one that shows a
// character.
void lastingto(int fd);

// 1 when standard input and output are a terminal the menus cannot be drawn
// on (TERM unset, empty or "dumb", or no controlling terminal), after one line
// on standard error that says so and names the command lines instead; else 0.
int nomenusterminal();

// 1 when no terminal is attached (headless display).
int headless();

}  // namespace platform
