#pragma once
// The 80 by 25 cell screen, the screen image format, the video state (colour
// or monochrome, the console's format buffer), block copies between screen and
// memory, clearing, monochrome conversion and the text cursor shape.
#include <cstdint>

// 25 rows of 80 cells, each a CP437 character byte followed by a PC text
// attribute byte; the cell at column c, row r starts at byte (r * 80 + c) * 2.
using ScreenImage = uint8_t[4000];

// 1 for a colour display, 0 for a monochrome one; set once at start.
extern int16_t scrcolor;

// Initialises the video state (reference counted).
void scrinit();
// Releases the video state (reference counted).
void scrdone();

// Copies count bytes of the screen, from byte offset off, into buf.
void scrsave(void* buf, int16_t off, uint16_t count);
// Copies count bytes from buf onto the screen, from byte offset off.
void scrrestore(const void* buf, int16_t off, uint16_t count);
// The screen byte at offset off (a character or an attribute).
uint8_t scrpeek(int16_t off);
// Writes the screen byte at offset off.
void scrpoke(int16_t off, uint8_t b);
// Fills image (the screen when null) with blanks in monoattr(attr).
void scrclear(uint8_t* image, uint8_t attr);

// The attribute to use for a on the current display.
uint8_t monoattr(uint8_t a);
// Converts image in place for a monochrome display; returns it.
uint8_t* monoimage(uint8_t* image);

// Saves the current cursor shape (0 hidden, 1 normal, 2 large) and shows shape.
void cursorset(int16_t shape);
// Shows the most recently saved cursor shape again.
void cursorback();
// The current cursor shape.
int16_t cursorget();

// Initialises the video state with the warning on standard error when it is
// not initialised (the guard of the screen operations; scrconfig uses it).
void scrguard();
// 1 when the display detection found the monochrome mode 7, else 0.
int monodisplay();
// Sets scrcolor from the option "CRT" of "tqsvorex.msg" in the current
// directory ("COLOR" colour, "AUTO" or none the display's mode, anything else
// monochrome).
void scrconfig();
