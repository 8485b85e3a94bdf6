// spr: formatted text in four rotating static buffers.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "support/fatal.h"
#include "support/text.h"

namespace {
constexpr int slotsize = 120;
char slots[4][slotsize];
uint16_t slotindex = 0;
}  // namespace

// Formats into the next slot; 120 characters or more end the program with the
// caller's code address (high and low 16 bits) and the text.
__attribute__((noinline)) char* spr(const char* format, ...) {
  slotindex = (slotindex + 1) & 3;
  char* slot = slots[slotindex];
  va_list ap, again;
  va_start(ap, format);
  va_copy(again, ap);
  int len = std::vsnprintf(slot, slotsize, format, ap);
  va_end(ap);
  if (len >= slotsize) {
    // Formatted once more into a larger buffer so that the message shows the
    // text as it was asked for, as far as the message buffer holds it.
    static char whole[1024];
    std::vsnprintf(whole, sizeof whole, format, again);
    va_end(again);
    auto where = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    fatalf("OVERSIZED SPR() CALL FROM %04X:%04X\n\"%s\"", unsigned((where >> 16) & 0xFFFF),
           unsigned(where & 0xFFFF), whole);
  }
  va_end(again);
  return slot;
}
