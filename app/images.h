#pragma once
// The four built-in screen images (80 x 25 cells of character and attribute),
// converted in place for a monochrome display at start.
#include "screen/cells.h"

// Image 1: main menu, User-ID window, no-Questionnaires, no-Polls and
// not-completed notices.
extern ScreenImage image1;

// Image 2: list window, printer and file notices, file name and device windows.
extern ScreenImage image2;

// Image 3: the report frame.
extern ScreenImage image3;

// Image 4: the usage screen.
extern ScreenImage usageimage;
