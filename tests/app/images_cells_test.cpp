// Key cells of the four built-in screen images: frames, texts, attributes.
#include <gtest/gtest.h>

#include <string>

#include "app/images.h"

namespace {

// A cell is two bytes, character then attribute, in rows of 80 cells. Column 55 of row 12 is cell
// 12 * 80 + 55 = 1015, so its character is byte 2030 and its attribute byte 2031. Nothing checks
// the range, so callers must stay within 80 columns and 25 rows.
uint8_t ch(const ScreenImage& img, int c, int r) { return img[(r * 80 + c) * 2]; }
// The high digit of an attribute is the background and the low digit the foreground: 0x1B is
// foreground 0xB on background 1.
uint8_t at(const ScreenImage& img, int c, int r) { return img[(r * 80 + c) * 2 + 1]; }

// The characters of columns c to c + n - 1 of row r.
std::string text(const ScreenImage& img, int c, int r, int n) {
  std::string s;
  // The cast keeps the raw byte, so 0xFF in a cell equals \xFF in an expected string and differs
  // from a space, though both look blank.
  for (int i = 0; i < n; i++) s += char(ch(img, c + i, r));
  return s;
}

// 1 when every cell of columns c1..c2 of row r has attribute a.
bool attrs(const ScreenImage& img, int c1, int c2, int r, uint8_t a) {
  // Both ends are included; a range with c1 above c2 has no cells and gives true.
  for (int c = c1; c <= c2; c++)
    if (at(img, c, r) != a) return false;
  return true;
}

// One expected cell, given as column, row, character and attribute. The character is a code page
// 437 number, such as 219 for the full block.
struct Cell {
  int col, row;
  int chr;  // -1: not checked
  int attr;
};

// Uses EXPECT, not ASSERT, so one wrong cell doesn't hide the others; a failure prints its column
// and row.
void expectcells(const ScreenImage& img, const std::vector<Cell>& cells) {
  for (const Cell& c : cells) {
    if (c.chr >= 0) {
      EXPECT_EQ(ch(img, c.col, c.row), c.chr) << c.col << "," << c.row;
    }
    // An attribute of -1 is skipped too, for cells whose colour is checked elsewhere.
    if (c.attr >= 0) {
      EXPECT_EQ(at(img, c.col, c.row), c.attr) << c.col << "," << c.row;
    }
  }
}

// The menu window takes columns 0 to 55 and rows 0 to 13 of image1, with the list box at columns 6
// to 49 and rows 6 to 12 inside it.
TEST(ImagesMenu, FrameTitleAndListBox) {
  expectcells(image1, {{0, 0, 219, 0x1B},  {1, 0, 223, 0x3B},  {45, 0, 223, 0x3B},
                       {54, 0, 223, 0x3B}, {55, 0, 219, 0x1B}, {0, 7, 219, 0x1B},
                       {55, 12, 219, 0x1B}, {1, 1, ' ', 0x3E}, {1, 2, ' ', 0x3E},
                       {52, 2, ' ', 0x3E}, {1, 3, ' ', 0x3F}, {1, 5, ' ', 0x3F},
                       {11, 4, ' ', 0x30}, {12, 4, 255, 0x30}, {6, 6, 218, 0x30},
                       {24, 6, 196, 0x30}, {48, 6, 196, 0x30}, {49, 6, 191, 0x30},
                       {12, 6, 18, 0x70}, {6, 9, 179, 0x30}, {49, 11, 179, 0x30},
                       {20, 9, ' ', 0x3F}, {6, 12, 192, 0x30}, {49, 12, 217, 0x30},
                       {0, 13, 219, 0x1B}, {1, 13, 220, 0x3B}, {54, 13, 220, 0x3B},
                       {55, 13, 219, 0x1B}});
  EXPECT_EQ(text(image1, 2, 0, 43), " Polls and Questionnaires Report Generator ");
  // The title has 43 characters from column 2, so its attribute run ends at column 44; the half
  // block border goes on at column 45.
  EXPECT_TRUE(attrs(image1, 2, 44, 0, 0x70));
  EXPECT_EQ(text(image1, 6, 2, 45), "This utility will allow you to create reports");
  EXPECT_EQ(text(image1, 6, 3, 42), "based on User-ID or Poll and Questionnaire");
  // Starts at column 13 because column 12 holds character 255, which the cell list above checks on
  // its own.
  EXPECT_EQ(text(image1, 13, 4, 18), "Press ESC to quit.");
  for (int r = 2; r <= 4; r++) EXPECT_TRUE(attrs(image1, 6, 51, r, 0x30)) << r;
  // The five characters of " Use " fill columns 7 to 11, which puts \x12 at column 12, the cell
  // listed above as character 18.
  EXPECT_EQ(text(image1, 7, 6, 17), " Use \x12 and ENTER ");
  EXPECT_TRUE(attrs(image1, 7, 23, 6, 0x70));
}

// The User-ID window is stored in the same image just below the menu, at rows 14 to 18 and columns
// 0 to 44.
TEST(ImagesUserId, LabelAndInputArea) {
  expectcells(image1, {{0, 14, 219, 0x2B}, {1, 14, 223, 0x2B}, {18, 14, 223, 0x2B},
                       {44, 14, 219, 0x2B}, {1, 15, ' ', 0x27}, {2, 15, ' ', 0x2B},
                       {1, 16, ' ', 0x27}, {11, 16, 255, 0x20}, {41, 16, ' ', 0x0F},
                       {42, 16, ' ', 0x2B}, {1, 17, ' ', 0x27}, {1, 18, 220, 0x2B},
                       {44, 18, 219, 0x2B}});
  EXPECT_EQ(text(image1, 2, 14, 16), " Enter User-ID  ");
  EXPECT_TRUE(attrs(image1, 2, 17, 14, 0x70));
  EXPECT_EQ(text(image1, 3, 16, 8), "User-ID:");
  // The run goes one cell past the eight characters of the label, to take in the 255 at column 11.
  EXPECT_TRUE(attrs(image1, 3, 11, 16, 0x20));
  // These 29 cells are black on black, so characters in them stay invisible until the attribute
  // changes.
  EXPECT_TRUE(attrs(image1, 12, 40, 16, 0x00));
}

TEST(ImagesNotices, ImageOneNotices) {
  // no Questionnaires at (45, 14), no Polls at (45, 19), not completed at (0, 19).
  EXPECT_EQ(text(image1, 48, 15, 27), "There are no Questionnaires");
  EXPECT_EQ(text(image1, 48, 16, 18), "currently present!");
  EXPECT_EQ(text(image1, 48, 20, 28), "There are no Polls currently");
  EXPECT_EQ(text(image1, 48, 21, 8), "present!");
  // The two notices share one layout five rows apart, so each position is given relative to the
  // top row: the key prompt is at top + 4, row 18 for the first and row 23 for the second.
  for (int top : {14, 19}) {
    EXPECT_TRUE(attrs(image1, 48, 77, top + 1, 0x4F));
    EXPECT_TRUE(attrs(image1, 48, 76, top + 2, 0x4F));
    expectcells(image1, {{45, top, 219, 0x4E}, {46, top, 223, 0x4E}, {78, top, 219, 0x4E},
                         {47, top + 1, ' ', 0x4E}, {77, top + 2, ' ', 0x4E},
                         {46, top + 4, 220, 0x4E}, {48, top + 4, 220, 0x4E},
                         {76, top + 4, 220, 0x4E}, {77, top + 4, 220, 0x4E},
                         {78, top + 4, 219, 0x4E}});
    EXPECT_EQ(text(image1, 49, top + 4, 27), " Press any key to continue ");
    EXPECT_TRUE(attrs(image1, 49, 75, top + 4, 0x70));
  }
  EXPECT_EQ(text(image1, 2, 20, 34), "The User-ID you have given has not");
  EXPECT_EQ(text(image1, 2, 21, 38), "completed any Polls or Questionnaires!");
  // Both rows are coloured to column 39, the end of the longer second line (2 + 38 - 1), so the
  // first line's run includes blanks after its text.
  EXPECT_TRUE(attrs(image1, 2, 39, 20, 0x4F));
  EXPECT_TRUE(attrs(image1, 2, 39, 21, 0x4F));
  EXPECT_EQ(text(image1, 8, 22, 27), " Press any key to continue ");
  expectcells(image1, {{0, 19, 219, 0x4E}, {41, 19, 219, 0x4E}, {1, 20, ' ', 0x4E},
                       {7, 22, 220, 0x4E}, {35, 22, 220, 0x4E}, {40, 22, 220, 0x4E},
                       {41, 22, 219, 0x4E}});
}

// The list window fills columns 0 to 43 and rows 0 to 13 of image2, the list box columns 6 to 37
// and rows 2 to 12.
TEST(ImagesList, SelectWindow) {
  expectcells(image2, {{0, 0, 219, 0x1B},  {1, 0, 223, 0x3B},  {12, 0, 223, 0x3B},
                       {42, 0, 223, 0x3B}, {43, 0, 219, 0x1B}, {6, 2, 218, 0x30},
                       {37, 2, 191, 0x30}, {36, 2, 196, 0x30}, {6, 3, 179, 0x30},
                       {37, 11, 179, 0x30}, {6, 12, 192, 0x30}, {37, 12, 217, 0x30},
                       {0, 13, 219, 0x1B}, {12, 13, 220, 0x3B}, {13, 13, 255, 0x70},
                       {19, 13, 255, 0x70}, {23, 13, 255, 0x70}, {31, 13, ' ', 0x70},
                       {32, 13, 220, 0x3B}, {42, 13, 220, 0x3B}});
  // The title stops after "a"; the dialog adds the kind of list, such as Questionnaire, when it
  // shows the window.
  EXPECT_EQ(text(image2, 2, 0, 10), " Select a ");
  EXPECT_TRUE(attrs(image2, 2, 11, 0, 0x70));
  EXPECT_EQ(text(image2, 7, 2, 17), " Use \x12 and ENTER ");
  // The bottom prompt is read word by word because 255 separates the words: "Press" covers columns
  // 14 to 18 between the 255s at 13 and 19.
  EXPECT_EQ(text(image2, 14, 13, 5), "Press");
  EXPECT_EQ(text(image2, 20, 13, 3), "ESC");
  EXPECT_EQ(text(image2, 24, 13, 7), "to quit");
}

TEST(ImagesList, PrinterAndFileNotices) {
  // Two boxes of four rows lie one above the other at the right, from rows 0 and 4. The loop
  // checks the attribute of their whole area, so the corner and border cells below pass -1 for it.
  for (int top : {0, 4}) {
    for (int r = top; r < top + 4; r++) EXPECT_TRUE(attrs(image2, 44, 76, r, 0x4F)) << r;
    expectcells(image2, {{44, top, 214, -1}, {45, top, 196, -1}, {75, top, 196, -1},
                         {76, top, 183, -1}, {44, top + 1, 186, -1}, {76, top + 2, 186, -1},
                         {44, top + 3, 211, -1}, {76, top + 3, 189, -1}});
    EXPECT_EQ(text(image2, 48, top + 2, 25), "Press any key to continue");
  }
  // The literal is split because a hex escape takes in every hex digit after it, and the A of
  // ACCESS would become part of \xFF.
  EXPECT_EQ(text(image2, 48, 1, 25), "UNABLE\xFFTO\xFF" "ACCESS\xFFPRINTER!");
  EXPECT_EQ(text(image2, 49, 5, 22), "UNABLE\xFFTO\xFF" "ACCESS\xFF" "FILE!");
}

// The file name window is at columns 44 to 77 and rows 8 to 12, the device window at columns 0 to
// 37 and rows 14 to 23.
TEST(ImagesDialogs, FileNameAndDeviceWindows) {
  EXPECT_EQ(text(image2, 46, 9, 30), "What is the file name you want");
  EXPECT_EQ(text(image2, 46, 10, 23), "to use for this report?");
  EXPECT_EQ(text(image2, 46, 11, 10), "File name:");
  // The input field is 16 cells wide, columns 57 to 72; the two cells after it are black on black.
  EXPECT_TRUE(attrs(image2, 57, 72, 11, 0x0F));
  EXPECT_TRUE(attrs(image2, 73, 74, 11, 0x00));
  expectcells(image2, {{44, 8, 214, 0x2F}, {77, 8, 183, 0x2F}, {44, 11, 186, 0x2F},
                       {56, 11, ' ', 0x2F}, {75, 11, ' ', 0x2F}, {77, 11, 186, 0x2F},
                       {44, 12, 211, 0x2F}, {77, 12, 189, 0x2F}});
  EXPECT_EQ(text(image2, 2, 15, 33), "Where would you like to place the");
  EXPECT_EQ(text(image2, 2, 16, 22), "output of this report?");
  EXPECT_EQ(text(image2, 14, 18, 9), "1. Screen");
  EXPECT_EQ(text(image2, 14, 19, 10), "2. Printer");
  EXPECT_EQ(text(image2, 14, 20, 7), "3. File");
  // The prompt ends at column 30 (2 + 29 - 1). After a blank, the answer field is the single cell
  // at column 32, marked by 0x0F between 0x2F neighbours.
  EXPECT_EQ(text(image2, 2, 22, 29), "Please enter your answer now:");
  expectcells(image2, {{0, 14, 214, 0x2F}, {37, 14, 183, 0x2F}, {0, 17, 186, 0x2F},
                       {37, 17, 186, 0x2F}, {31, 22, ' ', 0x2F}, {32, 22, ' ', 0x0F},
                       {33, 22, ' ', 0x2F}, {0, 23, 211, 0x2F}, {37, 23, 189, 0x2F}});
}

// The frame is 79 columns wide, 0 to 78, and leaves column 79 blank. Row 2 divides the heading row
// from the body.
TEST(ImagesFrame, ReportFrame) {
  expectcells(image3, {{0, 0, 214, 0x1B},  {1, 0, 196, 0x1B},  {77, 0, 196, 0x1B},
                       {78, 0, 183, 0x1B}, {79, 0, ' ', 0x1B}, {0, 1, 186, 0x1B},
                       {1, 1, ' ', 0x1B},  {66, 1, ' ', 0x1B}, {78, 1, 186, 0x1B},
                       {0, 2, 199, 0x1B},  {40, 2, 196, 0x1B}, {78, 2, 182, 0x1B},
                       {0, 3, 186, 0x1B},  {78, 22, 186, 0x1B}, {40, 12, ' ', 0x1B},
                       {79, 12, ' ', 0x1B}, {0, 23, 211, 0x1B}, {78, 23, 189, 0x1B},
                       {79, 23, ' ', 0x1B}});
  EXPECT_TRUE(attrs(image3, 2, 65, 1, 0x1F));
  // Checks the whole bottom border, so no prompt or title may be drawn into it in the stored
  // image.
  for (int c = 1; c <= 77; c++) EXPECT_EQ(ch(image3, c, 23), 196) << c;
  // Row 24 lies below the frame and must hold real spaces in 0x0F, not zero or 255 bytes.
  EXPECT_TRUE(attrs(image3, 0, 79, 24, 0x0F));
  EXPECT_EQ(text(image3, 0, 24, 80), std::string(80, ' '));
}

TEST(ImagesUsage, TextsAndAttributes) {
  // The usage screen has one attribute throughout, so a single stray colour in its 2000 cells
  // fails here with its row.
  for (int r = 0; r < 25; r++) EXPECT_TRUE(attrs(usageimage, 0, 79, r, 0x0F)) << r;
  EXPECT_EQ(text(usageimage, 5, 2, 46), "Usage: RODAZIR\xFF/[u/p/q/?] [options] /[s/p/w/a]");
  EXPECT_EQ(text(usageimage, 10, 9, 44), "rodazir /q <Questioinnaire> /<output option>");
  EXPECT_EQ(text(usageimage, 5, 16, 54), "/f filename    Output to specified file in append mode");
  EXPECT_EQ(text(usageimage, 5, 18, 61),
            "Make sure that Btrieve\xFFis loaded before running this program!");
  EXPECT_EQ(text(usageimage, 5, 19, 34), "Load example:\xFF  btrieve /p:2048 /e");
  EXPECT_EQ(text(usageimage, 5, 20, 57), "Unload example: tsrout or call tsrout (from a batch file)");
  EXPECT_EQ(text(usageimage, 0, 1, 80), std::string(80, ' '));
  // The rows below the text must be spaces as well, since text() compares bytes and not looks.
  for (int r = 21; r < 25; r++) EXPECT_EQ(text(usageimage, 0, r, 80), std::string(80, ' '));
  EXPECT_EQ(text(usageimage, 0, 2, 5), "     ");
}

TEST(ImagesMono, HalfBlocksCarryIntensity) {
  for (const ScreenImage* img : {&image1, &image2, &image3}) {
    int seen = 0;
    // Steps over the character bytes of 80 * 25 cells, 4000 bytes in all; i + 1 is the attribute
    // of the same cell.
    for (int i = 0; i < 4000; i += 2) {
      uint8_t c = (*img)[i];
      if (c != 220 && c != 223) continue;
      seen++;
      // Bit 0x08 is the foreground intensity. The border's 0x3B has it, while 0x30 on a half block
      // would fail.
      EXPECT_TRUE((*img)[i + 1] & 0x08) << i;
    }
    // Without this count the loop would also pass on an image with no half blocks; image3, framed
    // with line characters, is exempt.
    if (img != &image3) {
      EXPECT_GT(seen, 0);
    }
  }
}

}  // namespace
