#pragma once
// Console text output: formatted text written at the cursor into the screen's
// cells, confined to a window that governs wrapping, scrolling and the control
// characters (line feed, carriage return, form feed, backspace, bell).
#include <cstdint>

// Formats like printf and prints the text at the cursor; returns its length.
int16_t scrprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Prints len bytes of text (up to a NUL) as scrprintf("%.*s", len, text) does,
// without formatting it first.
int16_t scrwrite(const char* text, int len);
// Sets the attribute of the characters written from now on.
void setattr(uint8_t attr);
// Moves the cursor to (col,row); not checked against window or screen.
void locate(int16_t col, int16_t row);
// The cursor's column.
int16_t curx();
// The cursor's row.
int16_t cury();
// Sets the window: target image (null: the screen), inclusive corners and the
// scroll flag. Moves nothing and checks nothing.
void setwindow(uint8_t* target, int16_t left, int16_t top, int16_t right,
               int16_t bottom, int16_t scroll);

// Holding on (a batch run no terminal sees): text printed into a scrolling
// window of the screen goes into the console's own copy of the window's rows,
// which reaches the cells only before they are read or shown (consoledraw:
// the screen operations, locate, setwindow, and the headless display before
// it shows the screen or prints its lasting rows). The cells then hold what
// printing straight into them would have left. Off draws what is held.
void consolehold(int on);
// Draws the held window rows and the cursor into the screen; nothing when
// none are held.
void consoledraw();
