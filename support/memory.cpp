// Heap allocation that ends the program instead of returning null.
#include "support/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/fatal.h"

namespace {
// A block kept back from the first allocation on and given up when the heap
// runs dry, so that the way out (the error box, the log entry, the screen
// restored and the lasting rows printed) has memory to work with: without it
// the first allocation on that way fails too and the run ends through the
// nested path with nothing of the message shown.
constexpr size_t reservesize = 64 * 1024;
void* reserve = nullptr;

// Gives the reserve back to the heap; false when it was already given.
bool release() {
  if (!reserve) return false;
  std::free(reserve);
  reserve = nullptr;
  return true;
}

// Heap exhaustion in C++ allocations (new, the standard containers) takes the
// same way out as memget: the out-of-memory notice, never an abort. On the
// fatal path already, the reserve is given up and the allocation tried again.
void newfailed() {
  if (release() && fatalcount > 0) return;
  memfail();
}

// A block of n bytes (at least one, so that a zero size still gives a block).
void* heapget(size_t n) {
  // From the first block on (the screen library's, at start-up) the notice
  // can be shown, so from then on failed C++ allocations end through it too.
  static const bool newhandlerset = (reserve = std::malloc(reservesize), std::set_new_handler(newfailed), true);
  (void)newhandlerset;
  void* p = std::malloc(n ? n : 1);
  if (!p) {
    release();
    memfail();
  }
  return p;
}

}  // namespace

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
