// The four built-in screen images, built cell for cell at compile time from
// the window layouts below and copied into the modifiable images at start.
#include "app/images.h"

#include <array>
#include <cstdint>
#include <cstring>

ScreenImage image1;
ScreenImage image2;
ScreenImage image3;
ScreenImage usageimage;

namespace {

using Cells = std::array<uint8_t, 4000>;

// Frame and special characters of code page 437.
constexpr uint8_t fullblk = 219, upperblk = 223, lowerblk = 220;
constexpr uint8_t boxtl = 218, boxtr = 191, boxbl = 192, boxbr = 217, boxv = 179, boxh = 196;
constexpr uint8_t dtl = 214, dtr = 183, dbl = 211, dbr = 189, dv = 186;
constexpr uint8_t teeright = 199, teeleft = 182, updown = 18;

// Drawing on an image with coordinates relative to a window's top left corner.
struct Canvas {
  Cells cells{};
  int x0 = 0, y0 = 0;

  // Puts the window corner at column x, row y of the image.
  constexpr void at(int x, int y) { x0 = x; y0 = y; }
  // Offset of the window cell (c, r).
  constexpr int off(int c, int r) const { return ((y0 + r) * 80 + x0 + c) * 2; }
  // One cell, character and attribute.
  constexpr void put(int c, int r, uint8_t ch, uint8_t a) {
    cells[off(c, r)] = ch;
    cells[off(c, r) + 1] = a;
  }
  // Cells c1 to c2 of row r.
  constexpr void fill(int c1, int c2, int r, uint8_t ch, uint8_t a) {
    for (int c = c1; c <= c2; c++) put(c, r, ch, a);
  }
  // Attributes of cells c1 to c2 of row r, characters kept.
  constexpr void paint(int c1, int c2, int r, uint8_t a) {
    for (int c = c1; c <= c2; c++) cells[off(c, r) + 1] = a;
  }
  // Characters of a text from column c of row r, attributes kept.
  constexpr void text(int c, int r, const char* s) {
    for (; *s; s++, c++) cells[off(c, r)] = uint8_t(*s);
  }
  // A rectangle of blanks in one attribute.
  constexpr void blank(int w, int h, uint8_t a) {
    for (int r = 0; r < h; r++) fill(0, w - 1, r, ' ', a);
  }
};

// Block frame of a w x h window: 219 edges, 223 top, 220 bottom.
constexpr void blockframe(Canvas& k, int w, int h, uint8_t a) {
  for (int r = 0; r < h; r++) {
    k.put(0, r, fullblk, a);
    k.put(w - 1, r, fullblk, a);
  }
  k.fill(1, w - 2, 0, upperblk, a);
  k.fill(1, w - 2, h - 1, lowerblk, a);
}

// Double-sided line frame of a w x h window (notices, dialogs, report frame).
constexpr void lineframe(Canvas& k, int w, int h, uint8_t a) {
  k.put(0, 0, dtl, a);
  k.fill(1, w - 2, 0, boxh, a);
  k.put(w - 1, 0, dtr, a);
  for (int r = 1; r < h - 1; r++) {
    k.put(0, r, dv, a);
    k.put(w - 1, r, dv, a);
  }
  k.put(0, h - 1, dbl, a);
  k.fill(1, w - 2, h - 1, boxh, a);
  k.put(w - 1, h - 1, dbr, a);
}

// List box from column c1 to c2, rows r1 to r2, with the "Use arrow and
// ENTER" label in its top line.
constexpr void listbox(Canvas& k, int c1, int c2, int r1, int r2) {
  k.put(c1, r1, boxtl, 0x30);
  k.fill(c1 + 1, c2 - 1, r1, boxh, 0x30);
  k.put(c2, r1, boxtr, 0x30);
  k.text(c1 + 1, r1, " Use \x12 and ENTER ");
  k.paint(c1 + 1, c1 + 17, r1, 0x70);
  for (int r = r1 + 1; r < r2; r++) {
    k.put(c1, r, boxv, 0x30);
    k.put(c2, r, boxv, 0x30);
  }
  k.put(c1, r2, boxbl, 0x30);
  k.fill(c1 + 1, c2 - 1, r2, boxh, 0x30);
  k.put(c2, r2, boxbr, 0x30);
}

// Image 1, main menu window at (0, 0), 56 x 14.
constexpr void menuwindow(Canvas& k) {
  k.at(0, 0);
  k.blank(56, 14, 0x3F);
  for (int r = 1; r <= 2; r++) k.paint(1, 54, r, 0x3E);
  blockframe(k, 56, 14, 0x3B);
  for (int r = 0; r < 14; r++) k.paint(0, 0, r, 0x1B), k.paint(55, 55, r, 0x1B);
  k.text(2, 0, " Polls and Questionnaires Report Generator ");
  k.paint(2, 44, 0, 0x70);
  k.text(6, 2, "This utility will allow you to create reports");
  k.text(6, 3, "based on User-ID or Poll and Questionnaire");
  k.text(6, 4, "name. \xFF" "Press ESC to quit.");
  for (int r = 2; r <= 4; r++) k.paint(6, 51, r, 0x30);
  listbox(k, 6, 49, 6, 12);
}

// Image 1, User-ID window at (0, 14), 45 x 5.
constexpr void uidwindow(Canvas& k) {
  k.at(0, 14);
  k.blank(45, 5, 0x2B);
  blockframe(k, 45, 5, 0x2B);
  k.text(2, 0, " Enter User-ID  ");
  k.paint(2, 17, 0, 0x70);
  for (int r = 1; r <= 3; r++) k.paint(1, 1, r, 0x27);
  k.text(3, 2, "User-ID:\xFF");
  k.paint(3, 11, 2, 0x20);
  k.paint(12, 40, 2, 0x00);
  k.paint(41, 41, 2, 0x0F);
}

// An image 1 notice: block frame in 0x4E, two text lines in 0x4F from column
// tc (text areas ending at columns e1 and e2), and the key hint in the bottom
// row at column hc.
constexpr void notice(Canvas& k, int w, int h, const char* l1, const char* l2, int tc,
                      int e1, int e2, int hc) {
  k.blank(w, h, 0x4E);
  blockframe(k, w, h, 0x4E);
  k.text(tc, 1, l1);
  k.text(tc, 2, l2);
  k.paint(tc, e1, 1, 0x4F);
  k.paint(tc, e2, 2, 0x4F);
  k.text(hc, h - 1, " Press any key to continue ");
  k.paint(hc, hc + 26, h - 1, 0x70);
}

// Image 1: menu, User-ID window and the three notices.
constexpr Cells buildimage1() {
  Canvas k;
  menuwindow(k);
  uidwindow(k);
  k.at(45, 14);
  notice(k, 34, 5, "There are no Questionnaires", "currently present!", 3, 32, 31, 4);
  k.at(45, 19);
  notice(k, 34, 5, "There are no Polls currently", "present!", 3, 32, 31, 4);
  k.at(0, 19);
  notice(k, 42, 4, "The User-ID you have given has not", "completed any Polls or Questionnaires!",
         2, 39, 39, 8);
  return k.cells;
}

// Image 2, list window at (0, 0), 44 x 14.
constexpr void listwindow(Canvas& k) {
  k.at(0, 0);
  k.blank(44, 14, 0x3F);
  blockframe(k, 44, 14, 0x3B);
  for (int r = 0; r < 14; r++) k.paint(0, 0, r, 0x1B), k.paint(43, 43, r, 0x1B);
  k.text(2, 0, " Select a ");
  k.paint(2, 11, 0, 0x70);
  listbox(k, 6, 37, 2, 12);
  k.text(13, 13, "\xFF" "Press\xFF" "ESC\xFF" "to quit ");
  k.paint(13, 31, 13, 0x70);
}

// An image 2 notice of 33 x 4 in 0x4F with its message at column mc.
constexpr void linenotice(Canvas& k, const char* message, int mc) {
  k.blank(33, 4, 0x4F);
  lineframe(k, 33, 4, 0x4F);
  k.text(mc, 1, message);
  k.text(4, 2, "Press any key to continue");
}

// Image 2, file name window at (44, 8), 34 x 5.
constexpr void filewindow(Canvas& k) {
  k.at(44, 8);
  k.blank(34, 5, 0x2F);
  lineframe(k, 34, 5, 0x2F);
  k.text(2, 1, "What is the file name you want");
  k.text(2, 2, "to use for this report?");
  k.text(2, 3, "File name:");
  k.paint(13, 28, 3, 0x0F);
  k.paint(29, 30, 3, 0x00);
}

// Image 2, device window at (0, 14), 38 x 10.
constexpr void devicewindow(Canvas& k) {
  k.at(0, 14);
  k.blank(38, 10, 0x2F);
  lineframe(k, 38, 10, 0x2F);
  k.text(2, 1, "Where would you like to place the");
  k.text(2, 2, "output of this report?");
  k.text(14, 4, "1. Screen");
  k.text(14, 5, "2. Printer");
  k.text(14, 6, "3. File");
  k.text(2, 8, "Please enter your answer now:");
  k.paint(32, 32, 8, 0x0F);
}

// Image 2: list window, printer and file notices, file name and device windows.
constexpr Cells buildimage2() {
  Canvas k;
  listwindow(k);
  k.at(44, 0);
  linenotice(k, "UNABLE\xFF" "TO\xFF" "ACCESS\xFF" "PRINTER!", 4);
  k.at(44, 4);
  linenotice(k, "UNABLE\xFF" "TO\xFF" "ACCESS\xFF" "FILE!", 5);
  filewindow(k);
  devicewindow(k);
  return k.cells;
}

// Image 3: the report frame with its title separator; row 24 blank in 0x0F.
constexpr Cells buildimage3() {
  Canvas k;
  k.blank(80, 24, 0x1B);
  k.fill(0, 79, 24, ' ', 0x0F);
  lineframe(k, 79, 24, 0x1B);
  k.put(0, 2, teeright, 0x1B);
  k.fill(1, 77, 2, boxh, 0x1B);
  k.put(78, 2, teeleft, 0x1B);
  k.paint(2, 65, 1, 0x1F);
  return k.cells;
}

// Image 4: the usage screen, every cell bright white on black.
constexpr Cells buildusage() {
  Canvas k;
  k.blank(80, 25, 0x0F);
  k.text(5, 0, "RODAZIR - Polls and Questionnaires Report Generator");
  k.text(5, 2, "Usage: RODAZIR\xFF/[u/p/q/?] [options] /[s/p/w/a]");
  k.text(5, 4, "/u   User Report for specified User-ID and Poll or Questionnaire");
  k.text(10, 5, "rodazir /u <User-ID> /<Poll/Questionnaire> /<output option>");
  k.text(5, 6, "/p   Poll Summary Report for specified Poll");
  k.text(10, 7, "rodazir /p <Poll> /<output option>");
  k.text(5, 8, "/q   Questionnaire Summary Report for Specified Questionnaire");
  k.text(10, 9, "rodazir /q <Questioinnaire> /<output option>");
  k.text(5, 10, "/?   Display this help screen");
  k.text(5, 12, "Output Devices:");
  k.text(5, 14, "/s             Output to screen");
  k.text(5, 15, "/p             Output to printer");
  k.text(5, 16, "/f filename    Output to specified file in append mode");
  k.text(5, 18, "Make sure that Btrieve\xFFis loaded before running this program!");
  k.text(5, 19, "Load example:\xFF  btrieve /p:2048 /e");
  k.text(5, 20, "Unload example: tsrout or call tsrout (from a batch file)");
  return k.cells;
}

constexpr Cells cells1 = buildimage1();
constexpr Cells cells2 = buildimage2();
constexpr Cells cells3 = buildimage3();
constexpr Cells cellsusage = buildusage();

static_assert(sizeof(ScreenImage) == 4000);

// Copies the built images into the modifiable ones before main runs.
struct Loader {
  Loader() {
    std::memcpy(image1, cells1.data(), 4000);
    std::memcpy(image2, cells2.data(), 4000);
    std::memcpy(image3, cells3.data(), 4000);
    std::memcpy(usageimage, cellsusage.data(), 4000);
  }
};
const Loader loader;

}  // namespace
