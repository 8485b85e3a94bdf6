#pragma once
// Pick list: choose one of a list of texts inside a screen rectangle, with
// cursor and page keys, letter search and a "(more)" marker below the list.
#include <cstdint>

// Attribute of the selected line (start 0x70).
extern uint8_t pickhigh;
// Attribute of the other lines (start 0x1F).
extern uint8_t picknorm;

// Shows count entries in (x1,y1)-(x2,y2), relative to the origin; returns the
// index chosen with ENTER, or -27 after ESC when escok is nonzero.
int16_t picklist(int16_t count, const char* const* items, int16_t x1,
                 int16_t y1, int16_t x2, int16_t y2, int16_t escok);
