#pragma once
// The error box of the fatal path (used only by the fatal path itself).

// Explodes the error box onto the screen (blink 0: no cell blinks), makes its
// inside the console window without scrolling and sets attribute 0x4F with the
// cursor at its first cell.
void fatalbox(int blink);
