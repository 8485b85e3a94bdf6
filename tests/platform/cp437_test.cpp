// The CP437 glyph table and the conversions between CP437 and Unicode.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// In the glyph table the pair holds in both directions; in the alternatives table only from
// Unicode to the code.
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
  // Starts at 1 because code 0 shows as a blank, U+0020, and that character has to map back to
  // 0x20.
  for (int c = 1; c < 256; c++)
    EXPECT_EQ(cp437code(cp437glyph(static_cast<uint8_t>(c))), c) << "code " << c;
}

TEST(Cp437Code, AcceptsTheAlternativeCharacters) {
  constexpr Glyph alternatives[] = {
      {0x04, 0x25C6}, {0x10, 0x25B6}, {0x11, 0x25C0}, {0xE1, 0x03B2}, {0xE6, 0x03BC}, {0xEA, 0x2126}};
  // These map one way only: 0xE1 is shown as U+00DF, yet U+03B2 is accepted for it too.
  for (const auto& a : alternatives) {
    EXPECT_EQ(cp437code(a.unicode), a.code);
    EXPECT_EQ(cp437has(a.unicode), 1);
  }
}

TEST(Cp437Code, CharacterWithoutCodeBecomesQuestionMark) {
  // U+00C0 shows that an accented letter is not reduced to its base letter. As '?' is also a real
  // character, only cp437has tells a replacement from a genuine question mark.
  for (char32_t ch : {char32_t(0x4E2D), char32_t(0x20AC), char32_t(0x1F600), char32_t(0x00C0)}) {
    EXPECT_EQ(cp437code(ch), '?');
    EXPECT_EQ(cp437has(ch), 0);
  }
}

TEST(Cp437Utf8, FrameTextBecomesUtf8) {
  EXPECT_EQ(cp437utf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
  EXPECT_EQ(cp437utf8("Z\x81rich"), "Z\u00FCrich");
  // The second argument limits how many CP437 bytes are converted; without it the text runs to its
  // terminator.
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
  // Five characters are offered, but four bytes hold three codes and the terminator. The result
  // counts the bytes stored, not the length the whole text would need.
  EXPECT_EQ(utf8cp437("\u00E9\u00E9\u00E9\u00E9\u00E9", out, sizeof out), 3);
  EXPECT_STREQ(out, "\x82\x82\x82");
}

}  // namespace
