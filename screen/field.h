#pragma once
// Line input field: edits one line of text in place on the screen with the
// cursor keys, insert and overwrite, every typed key passed through a filter.
#include <cstdint>

// Decides whether key may be stored; may rewrite buf. Nonzero takes the key.
using FieldFilter = int (*)(uint16_t key, char* buf);

// Field flags.
constexpr int16_t fieldfixed = 1;  // no cursor movement, cursor hidden
constexpr int16_t fieldupper = 2;  // stored characters in upper case
constexpr int16_t fieldorigin = 4; // col,row relative to the origin
constexpr int16_t fieldleave = 8;  // Tab, Shift+Tab, Up, Down finish the field

// The last key value the field editor read.
extern uint16_t fieldkey;

// Edits buf (at least width bytes) in a field of width - 1 cells at (col,row);
// 1 after ENTER (trailing blanks cut), 0 after ESC (text as it was).
int16_t fieldedit(int16_t col, int16_t row, int16_t width, char* buf,
                  FieldFilter filter, int16_t flags);
