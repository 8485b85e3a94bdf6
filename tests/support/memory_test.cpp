// Heap blocks from memget and its relatives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/memory.h"

namespace {

TEST(SupportMemory, MemzgetZeroFills) {
  for (uint16_t size : {1, 17, 4000, 65535}) {
    auto* p = static_cast<unsigned char*>(memzget(size));
    ASSERT_NE(p, nullptr);
    // The index has the same 16 bits as the size. At 65535, the largest size, it reaches the bound
    // without wrapping, so the loop ends.
    for (uint16_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
    std::free(p);
  }
  void* p = memget(65535);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAA, 65535);  // the whole block is usable (checked by the sanitizer build)
  std::free(p);
}

TEST(SupportMemory, MemdupCopiesTextAndTerminator) {
  // An empty text still gets a block of its own, holding the terminator, which the caller must
  // free.
  char* empty = memdup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  std::free(empty);
  char* copy = memdup("Favorite Color");
  EXPECT_STREQ(copy, "Favorite Color");
  std::free(copy);
}

TEST(SupportMemory, MemresizeCopiesTheSmallerSize) {
  char* old = static_cast<char*>(memget(8));
  std::memcpy(old, "abcdefgh", 8);
  char* grown = static_cast<char*>(memresize(old, 8, 16));  // old is freed
  EXPECT_EQ(std::memcmp(grown, "abcdefgh", 8), 0);
  // The smaller of 16 and 3 bytes is copied. No terminator is among them, so the result is
  // compared by length and not as a string.
  char* shrunk = static_cast<char*>(memresize(grown, 16, 3));
  EXPECT_EQ(std::memcmp(shrunk, "abc", 3), 0);
  std::free(shrunk);
}

TEST(SupportMemory, MemresizeWithoutOldBlockOrOldSizeOnlyAllocates) {
  void* fresh = memresize(nullptr, 10, 20);
  ASSERT_NE(fresh, nullptr);
  std::free(fresh);
  char* old = static_cast<char*>(memget(4));
  std::memcpy(old, "keep", 4);
  // An old size of 0 means that nothing is copied and the old block is not freed, so the caller
  // ends up owning two blocks and must free both.
  void* other = memresize(old, 0, 12);
  ASSERT_NE(other, old);
  EXPECT_EQ(std::memcmp(old, "keep", 4), 0);  // still the caller's block, untouched
  std::free(old);
  std::free(other);
}

}  // namespace
