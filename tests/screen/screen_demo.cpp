// A small program on the screen library for the terminal tests: an exploded
// frame with a pick list, then an input field, then the results.

#include "platform/pc.h"
#include "screen/console.h"
#include "screen/field.h"
#include "screen/picklist.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "support/keyboard.h"

namespace {

// Takes the characters allowed in a User-ID.
int idfilter(uint16_t k, char*) { return isidchar(static_cast<int16_t>(k)); }

// Draws a double-line frame in 0x1F into columns 10..49, rows 5..14 of img.
void frame(uint8_t* img) {
  auto put = [img](int c, int r, uint8_t ch) {
    img[(r * 80 + c) * 2] = ch;
    img[(r * 80 + c) * 2 + 1] = 0x1F;
  };
  for (int r = 5; r <= 14; ++r)
    for (int c = 10; c <= 49; ++c) put(c, r, ' ');
  for (int c = 11; c < 49; ++c) put(c, 5, 0xCD), put(c, 14, 0xCD);
  for (int r = 6; r < 14; ++r) put(10, r, 0xBA), put(49, r, 0xBA);
  put(10, 5, 0xC9), put(49, 5, 0xBB), put(10, 14, 0xC8), put(49, 14, 0xBC);
  const char* title = " Screen Demo ";
  for (int i = 0; title[i]; ++i) put(23 + i, 5, static_cast<uint8_t>(title[i]));
}

}  // namespace

// Runs the frame, the list and the field, shows the results, waits for a key.
int main(int argc, char** argv) {
  platform::start(argc, argv);
  scrinit();
  static ScreenImage img;
  scrclear(img, 0x07);
  frame(img);
  imgwindow(img, 10, 5, 49, 14, 10, 5);
  setorigin(0, 0);
  const char* items[] = {" Alpha", " Bravo", " Charlie", " Delta", " Echo"};
  int16_t r = picklist(5, items, 12, 7, 30, 9, 1);
  setattr(0x1F);
  locate(12, 11);
  scrprintf("picked %d", r);
  char buf[21] = "";
  fieldedit(12, 12, 21, buf, idfilter, 0);
  setattr(0x1F);
  locate(12, 13);
  scrprintf("typed [%s]", buf);
  getkey();
  scrdone();
  return 0;
}
