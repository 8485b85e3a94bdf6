#pragma once
// Heap blocks that never come back null: a request the heap cannot meet ends
// the program through memfail(). Blocks are released with free().
#include <cstdint>

// A new block of size bytes, contents undefined.
void* memget(uint16_t size);

// A new block of size bytes, every byte 0.
void* memzget(uint16_t size);

// A new block holding a copy of the zero-terminated text and its terminator.
char* memdup(const char* text);

// A new block of newsize bytes; copies min(oldsize, newsize) bytes from old
// and frees old when that count is not 0 (otherwise old is left to the caller).
void* memresize(void* old, uint16_t oldsize, uint16_t newsize);

// Shows the out-of-memory notice in the error box, logs it, exits with 90.
[[noreturn]] void memfail();
