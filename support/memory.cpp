// Heap allocation that ends the program instead of returning null.
#include "support/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Heap exhaustion in C++ allocations (new, the standard containers) takes the
// same way out as memget: the out-of-memory notice, never an abort.
void newfailed() { memfail(); }
}  // namespace

// A block of n bytes (at least one, so that a zero size still gives a block).
static void* heapget(size_t n) {
  // From the first block on (the screen library's, at start-up) the notice
  // can be shown, so from then on failed C++ allocations end through it too.
  static const bool newhandlerset = (std::set_new_handler(newfailed), true);
  (void)newhandlerset;
  void* p = std::malloc(n ? n : 1);
  if (!p) memfail();
  return p;
}

// A new block of size bytes, contents undefined.
void* memget(uint16_t size) { return heapget(size); }

void* memzget(uint16_t size) {
  void* p = heapget(size);
  std::memset(p, 0, size);
  return p;
}

// A copy of text in a block of its own. The block is sized from the full
// length, so a text longer than a 16-bit size is copied whole, not overrun.
char* memdup(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* p = static_cast<char*>(heapget(n));
  std::memcpy(p, text, n);
  return p;
}

void* memresize(void* old, uint16_t oldsize, uint16_t newsize) {
  void* p = memget(newsize);
  uint16_t keep = oldsize < newsize ? oldsize : newsize;
  if (old && keep) {
    std::memcpy(p, old, keep);
    std::free(old);
  }
  return p;
}
