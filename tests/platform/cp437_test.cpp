// The CP437 glyph table and the conversions between CP437 and Unicode.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstring>

namespace {

struct Glyph {
  uint8_t code;
  char32_t unicode;
};

// Frame, block, control-range and accented glyphs as the screen shows them.
constexpr Glyph glyphcases[] = {
    {0xC9, 0x2554}, {0xCD, 0x2550}, {0xBB, 0x2557}, {0xBA, 0x2551}, {0xC8, 0x255A},
    {0xBC, 0x255D}, {0xDA, 0x250C}, {0xC4, 0x2500}, {0xBF, 0x2510}, {0xB3, 0x2502},
    {0xC0, 0x2514}, {0xD9, 0x2518}, {0xB0, 0x2591}, {0xDB, 0x2588}, {0xDC, 0x2584},
    {0xDF, 0x2580}, {0x00, 0x0020}, {0x01, 0x263A}, {0x0F, 0x263C}, {0x10, 0x25BA},
    {0x7F, 0x2302}, {0x82, 0x00E9}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xFF, 0x00A0},
    {0x41, 0x0041}, {0x20, 0x0020},
};

TEST(Cp437Glyph, ShowsTheUnicodeCharacterOfEachCode) {
  for (const auto& g : glyphcases)
    EXPECT_EQ(static_cast<uint32_t>(cp437glyph(g.code)), static_cast<uint32_t>(g.unicode))
        << "code " << int(g.code);
}

TEST(Cp437Code, EveryShownGlyphMapsBackToItsCode) {
  for (int c = 1; c < 256; c++)
    EXPECT_EQ(cp437code(cp437glyph(static_cast<uint8_t>(c))), c) << "code " << c;
}

TEST(Cp437Code, AcceptsTheAlternativeCharacters) {
  constexpr Glyph alternatives[] = {
      {0x04, 0x25C6}, {0x10, 0x25B6}, {0x11, 0x25C0}, {0xE1, 0x03B2}, {0xE6, 0x03BC}, {0xEA, 0x2126}};
  for (const auto& a : alternatives) {
    EXPECT_EQ(cp437code(a.unicode), a.code);
    EXPECT_EQ(cp437has(a.unicode), 1);
  }
}

TEST(Cp437Code, CharacterWithoutCodeBecomesQuestionMark) {
  for (char32_t ch : {char32_t(0x4E2D), char32_t(0x20AC), char32_t(0x1F600), char32_t(0x00C0)}) {
    EXPECT_EQ(cp437code(ch), '?');
    EXPECT_EQ(cp437has(ch), 0);
  }
}

TEST(Cp437Utf8, FrameTextBecomesUtf8) {
  EXPECT_EQ(cp437utf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
  EXPECT_EQ(cp437utf8("Z\x81rich"), "Z\u00FCrich");
  EXPECT_EQ(cp437utf8("abcdef", 3), "abc");
}

struct Utf8Case {
  const char* utf8;
  const char* cp437;
};

TEST(Utf8Cp437, ConvertsAndReplacesWhatHasNoCode) {
  constexpr Utf8Case cases[] = {
      {"\u00E9", "\x82"},        {"Z\u00FCrich", "Z\x81rich"}, {"\u4E2D!", "?!"},
      {"\xFF" "a", "?a"},        {"\u2554\u2550", "\xC9\xCD"},  {"", ""},
      {"\xC3", "?"},             {"\xED\xA0\x80", "???"},
      {"bob\t", "bob\t"},        {"\x01\x1F\x7F\v", "\x01\x1F\x7F\v"},
      {"\u263A\u25D9", "\x01\x0A"},
  };
  for (const auto& c : cases) {
    char out[32];
    int n = utf8cp437(c.utf8, out, sizeof out);
    EXPECT_STREQ(out, c.cp437) << c.utf8;
    EXPECT_EQ(n, static_cast<int>(strlen(c.cp437)));
  }
}

TEST(Utf8Cp437, StopsAtTheBufferSizeWithTerminator) {
  char out[4];
  memset(out, 'X', sizeof out);
  EXPECT_EQ(utf8cp437("\u00E9\u00E9\u00E9\u00E9\u00E9", out, sizeof out), 3);
  EXPECT_STREQ(out, "\x82\x82\x82");
}

TEST(Utf8Decode, TellsIncompleteFromInvalid) {
  char32_t ch = 0;
  const unsigned char e[] = {0xC3, 0xA9};
  EXPECT_EQ(utf8decode(e, 1, &ch), 0);
  EXPECT_EQ(utf8decode(e, 2, &ch), 2);
  EXPECT_EQ(static_cast<uint32_t>(ch), 0xE9u);
  const unsigned char overlong[] = {0xC0, 0x80};
  EXPECT_EQ(utf8decode(overlong, 2, &ch), -1);
  const unsigned char lone[] = {0x80};
  EXPECT_EQ(utf8decode(lone, 1, &ch), -1);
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
      {{0x80}, -1, 0},                    // a continuation byte alone
      {{0xC3, 0x41}, -1, 0},              // a start byte without its continuation
      {{0xE2, 0x96}, 0, 0},               // cut: the bytes so far are valid
      {{0xF0, 0x9F, 0x98}, 0, 0},
  };
  for (const auto& c : cases) {
    char32_t ch = 0xFFFFFFFF;
    int got = utf8decode(c.bytes.data(), static_cast<int>(c.bytes.size()), &ch);
    std::string hex;
    for (unsigned char b : c.bytes) hex += " " + std::to_string(b);
    EXPECT_EQ(got, c.result) << hex;
    if (c.result > 0) {
      EXPECT_EQ(static_cast<uint32_t>(ch), static_cast<uint32_t>(c.ch)) << hex;
    }
  }
}

}  // namespace
