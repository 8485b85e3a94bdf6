// Text cursor shape with its history of nine saved shapes.
#include <cstdint>

#include "platform/pc.h"
#include "screen/cells.h"

namespace {

// Start and end scan lines per shape: colour modes, then mode 7.
struct ScanLines {
  int start, end;
};
constexpr ScanLines colourlines[3] = {{0x20, 0}, {6, 7}, {4, 7}};
constexpr ScanLines monolines[3] = {{0x20, 0}, {11, 12}, {6, 12}};

int16_t current = 1;
int16_t history[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// Shows the current shape for the video mode in force now.
void apply() {
  const ScanLines& s =
      platform::videomode() == 7 ? monolines[current] : colourlines[current];
  platform::setcursortype(s.start, s.end);
}

}  // namespace

void cursorset(int16_t shape) {
  for (int i = 8; i > 0; --i) history[i] = history[i - 1];
  history[0] = current;
  current = shape;
  apply();
}

void cursorback() {
  current = history[0];
  for (int i = 0; i < 8; ++i) history[i] = history[i + 1];
  apply();
}

int16_t cursorget() { return current; }
