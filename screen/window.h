#pragma once
// Image windows: a rectangle of a screen image exploded onto the screen from
// its centre, with a shadow on its right and bottom sides; and the origin to
// which pick lists and fields can make their coordinates relative.
#include <cstdint>

// Explodes image rectangle (x1,y1)-(x2,y2) onto the screen at (x,y), sets the
// origin to (x,y) and draws the shadow. The result carries no meaning.
int16_t imgwindow(const uint8_t* image, int16_t x1, int16_t y1, int16_t x2,
                  int16_t y2, int16_t x, int16_t y);
// imgwindow with the rectangle going to its own place on the screen.
int16_t imgshow(const uint8_t* image, int16_t x1, int16_t y1, int16_t x2,
                int16_t y2);
// Sets the origin.
void setorigin(int16_t col, int16_t row);
// The origin's column.
int16_t origincol();
// The origin's row.
int16_t originrow();
