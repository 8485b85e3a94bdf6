// The UTF-8 decoder (complete, cut and invalid sequences) and encoder.
#include "termtext/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(Utf8Decode, TellsIncompleteFromInvalid) {
  char32_t ch = 0;
  const unsigned char e[] = {0xC3, 0xA9};
  EXPECT_EQ(termtext::utf8decode(e, 1, &ch), 0);
  EXPECT_EQ(termtext::utf8decode(e, 2, &ch), 2);
  EXPECT_EQ(static_cast<uint32_t>(ch), 0xE9u);
  const unsigned char overlong[] = {0xC0, 0x80};
  EXPECT_EQ(termtext::utf8decode(overlong, 2, &ch), -1);
  const unsigned char lone[] = {0x80};
  EXPECT_EQ(termtext::utf8decode(lone, 1, &ch), -1);
}

// Each edge of the UTF-8 ranges: the last and first code point of each
// length, overlong forms, surrogates, the end of Unicode, cut sequences.
TEST(Utf8Decode, EveryRangeEdge) {
  struct Case {
    std::vector<unsigned char> bytes;
    int result;            // bytes taken, 0 incomplete, -1 invalid
    char32_t ch;           // the character when taken
  };
  const Case cases[] = {
      {{0x00}, 1, 0x00},
      {{0x7F}, 1, 0x7F},
      {{0xC2, 0x80}, 2, 0x80},
      {{0xDF, 0xBF}, 2, 0x7FF},
      {{0xE0, 0xA0, 0x80}, 3, 0x800},
      {{0xED, 0x9F, 0xBF}, 3, 0xD7FF},
      {{0xEE, 0x80, 0x80}, 3, 0xE000},
      {{0xEF, 0xBF, 0xBF}, 3, 0xFFFF},
      {{0xF0, 0x90, 0x80, 0x80}, 4, 0x10000},
      {{0xF4, 0x8F, 0xBF, 0xBF}, 4, 0x10FFFF},
      {{0xC0, 0xAF}, -1, 0},              // overlong '/'
      {{0xC1, 0xBF}, -1, 0},              // overlong U+007F
      {{0xE0, 0x9F, 0xBF}, -1, 0},        // overlong U+07FF
      {{0xF0, 0x8F, 0xBF, 0xBF}, -1, 0},  // overlong U+FFFF
      {{0xED, 0xA0, 0x80}, -1, 0},        // U+D800, first surrogate
      {{0xED, 0xBF, 0xBF}, -1, 0},        // U+DFFF, last surrogate
      {{0xF4, 0x90, 0x80, 0x80}, -1, 0},  // U+110000
      {{0xF5, 0x80, 0x80, 0x80}, -1, 0},
      {{0xFF}, -1, 0},
      {{0xC0}, -1, 0},                    // a lone 0xC0 at the end: never a character
      {{0xC1}, -1, 0},
      {{0xF5}, -1, 0},
      {{0x80}, -1, 0},                    // a continuation byte alone
      {{0xC3, 0x41}, -1, 0},              // a start byte without its continuation
      {{0xE2, 0x96}, 0, 0},               // cut: the bytes so far are valid
      {{0xF0, 0x9F, 0x98}, 0, 0},
  };
  for (const auto& c : cases) {
    char32_t ch = 0xFFFFFFFF;
    int got = termtext::utf8decode(c.bytes.data(), static_cast<int>(c.bytes.size()), &ch);
    std::string hex;
    for (unsigned char b : c.bytes) hex += " " + std::to_string(b);
    EXPECT_EQ(got, c.result) << hex;
    if (c.result > 0) {
      EXPECT_EQ(static_cast<uint32_t>(ch), static_cast<uint32_t>(c.ch)) << hex;
    }
  }
}

// Every length's first and last code point is written in that many bytes and
// decodes back to itself.
TEST(Utf8Encode, RangeEdgesRoundTrip) {
  struct Case { char32_t ch; int bytes; };
  const Case cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3},
                        {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}};
  for (const auto& c : cases) {
    char out[4];
    ASSERT_EQ(termtext::utf8encode(c.ch, out), c.bytes) << std::hex << static_cast<uint32_t>(c.ch);
    char32_t back = 0xFFFFFFFF;
    EXPECT_EQ(termtext::utf8decode(reinterpret_cast<unsigned char*>(out), c.bytes, &back), c.bytes);
    EXPECT_EQ(static_cast<uint32_t>(back), static_cast<uint32_t>(c.ch));
  }
}

}  // namespace
