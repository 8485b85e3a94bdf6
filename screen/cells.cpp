// Video state: the screen's cells, reference-counted initialisation with its
// guard, the colour or monochrome choice, block copies, clearing, monochrome
// conversion.
#include "screen/cells.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "screen/console.h"
#include "screen/state.h"
#include "support/memory.h"
#include "support/options.h"
#include "support/text.h"

int16_t scrcolor = 1;

namespace {

int16_t refcount = 0;
uint8_t* screen = nullptr;
char* fmtbuf = nullptr;
int detected = -1;  // -1 not yet asked, else the video mode found

// Reads the video mode the first time it is needed and keeps the answer.
int detect() {
  if (detected < 0) detected = platform::videomode();
  return detected;
}

// Initialises the state with the warning when it is not initialised.
void guard() {
  if (screen) return;
  scrinit();
  fputs("WARNING: VIDEO NOT INITIALIZED PROPERLY\n\a", stderr);
}

}  // namespace

// The screen's location from the display detection; both kinds of display
// keep their cells in the one platform buffer.
uint8_t* screenbase() {
  detect();
  return platform::cells();
}

char* formatbuffer() { return fmtbuf; }

void scrinit() {
  ++refcount;
  if (refcount > 1) return;
  screen = screenbase();
  if (!fmtbuf) fmtbuf = static_cast<char*>(memget(formatsize));
}

void scrdone() {
  if (refcount == 0) return;
  if (--refcount != 0) return;
  screen = nullptr;
  free(fmtbuf);
  fmtbuf = nullptr;
}

void scrguard() { guard(); }

int monodisplay() { return detect() == 7 ? 1 : 0; }

void scrconfig() {
  guard();
  const char* crt = optvalue("tqsvorex.msg", "CRT");
  if (crt && !samestr(crt, "AUTO")) {
    scrcolor = samestr(crt, "COLOR");
    return;
  }
  scrcolor = monodisplay() ? 0 : 1;
}

void scrsave(void* buf, int16_t off, uint16_t count) {
  guard();
  consoledraw();
  memmove(buf, screen + off, count);
}

void scrrestore(const void* buf, int16_t off, uint16_t count) {
  guard();
  consoledraw();
  memmove(screen + off, buf, count);
  platform::touched();
}

uint8_t scrpeek(int16_t off) {
  guard();
  consoledraw();
  return screen[off];
}

void scrpoke(int16_t off, uint8_t b) {
  guard();
  consoledraw();
  screen[off] = b;
  platform::touched();
}

void scrclear(uint8_t* image, uint8_t attr) {
  if (!screen) return;
  if (!image) consoledraw();
  uint8_t a = monoattr(attr);
  uint8_t* p = image ? image : screen;
  for (int i = 0; i < platform::screenbytes; i += 2) {
    p[i] = ' ';
    p[i + 1] = a;
  }
  if (!image) platform::touched();
}

uint8_t monoattr(uint8_t a) {
  if (scrcolor == 1) return a;
  if ((a & 0x70) == 0x70) return 0x70;
  return (a & 0x88) | 0x07;
}

// Converts an image for a monochrome display: dark half blocks become blanks,
// attributes go through monoattr.
uint8_t* monoimage(uint8_t* image) {
  if (scrcolor == 1) return image;
  for (int i = 0; i < platform::screenbytes; i += 2) {
    uint8_t a = image[i + 1];
    if (!(a & 0x08) && (image[i] == 0xDC || image[i] == 0xDF)) image[i] = ' ';
    image[i + 1] = monoattr(a);
  }
  return image;
}
