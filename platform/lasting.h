#pragma once
// The lasting rows: what stays visible of the final screen after the program
// has left it.
#include <cstdint>
#include <string>

namespace platform {

// The first and last row holding a visible character (not 0x00, blank or
// 0xFF); returns 0 when the screen is empty.
int lastingrange(const uint8_t* cells, int* first, int* last);

// One row as UTF-8 text, trailing blanks removed.
std::string plainrow(const uint8_t* cells, int row);

// The lasting rows as plain UTF-8 lines, each ending in "\n", for people and
// scripts to read (grep finds "UNABLE TO ACCESS"): the PC's blank 0xFF, which
// plainrow shows as a no-break space, is a plain space here.
std::string plainlasting(const uint8_t* cells);

// Writes the lasting rows to fd as plainlasting gives them, without taking
// memory from the heap (for the end of a run that ran out of it).
void writelasting(int fd, const uint8_t* cells);

// Writes one line to fd without taking memory from the heap: head, the CP437
// text as UTF-8 (its line breaks and tabs as blanks, cut with "..." past
// 900 bytes), tail and a line feed.
void writeplainline(int fd, const char* head, const char* cp437, const char* tail);

// Writes all of text to fd (retrying short writes; errors are dropped).
void writeall(int fd, const char* text, size_t len);

}  // namespace platform
