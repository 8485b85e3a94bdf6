#pragma once
// The terminal display's parts: restore path and signals (term_restore),
// drawing (term_out), keys (term_keys). term_display ties them together.
#include <cstdint>
#include <string>

namespace platform {

// --- term_display ---
// The terminfo entry in use: TERM, or the fallback taken for it.
const char* termtype();

// --- term_restore ---
// Records the terminal settings and the sequences that undo what the display
// did, in the order they are undone. Call after the terminal is set up.
void saverestore(int fd);
// Takes the settings of fd before anything changes them.
void savemodes(int fd);
// Undoes everything recorded, once; async-signal-safe.
void restoreterminal();
// Sends standard error into a hidden file while the screen is up.
void holdstderr();
// Gives standard error back and prints what was held; async-signal-safe.
void releasestderr();
// The standard error to write to now: the real one even while it is held.
int errorfd();
// Installs the handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and crashes.
void catchsignals();
// The bytes tputs gives for a terminfo string (empty for a missing one): the
// padding honoured, never written out as "$<n>".
std::string padded(const char* seq);

// --- term_out ---
// Prepares colours and glyphs for the started terminal.
void outinit(int mono);
// Draws the changed cells (all of them when full) and places the cursor.
void outshow(const uint8_t* cells, int col, int row, bool full);
// Shows cursor shape 0, 1 or 2 at the next outshow.
void outshape(int shape);
// Writes the lasting rows in their colours to fd.
void outlasting(const uint8_t* cells, int fd);
// True while the window is smaller than 80x24 (only its notice is shown).
bool outtoosmall();

// --- term_palette ---
// The dark PC colour (0..7) that draws PC foreground fg (0..15) on
// background bg (0..7) on an 8-colour terminal, bold marking a bright fg:
// fg's own unless the terminal's palette would bring the two too close.
int eightcolourfg(int fg, int bg);

// --- term_keys ---
// Blocks for one key: its PC key value. Calls resized() on a resize; ends the
// program when the terminal is gone (status 129, as on a hang-up).
int termkey(void (*resized)());

}  // namespace platform
