/*
 * Runs a table of raw strings, then each single byte value, through visible and compares the
 * escaped text for both charsets. The table fixes the exact spelling of the escapes, while the
 * byte loop checks only that no control byte is left in the output. The cases share no state, so
 * their order does not matter.
 */
#include "termtext/visible.h"

#include <gtest/gtest.h>

namespace {

using termtext::Charset;
using termtext::visible;

struct Case {
  const char* name;
  std::string in;
  std::string utf8;   // shown in a UTF-8 locale
  std::string bytes;  // shown in any other locale
};

const Case cases[] = {
    {"plain", "favorite color.dat", "favorite color.dat", "favorite color.dat"},
    {"title escape", "\x1b]0;PWNED\a.dat", "\\e]0;PWNED\\a.dat", "\\e]0;PWNED\\a.dat"},
    {"clipboard", "\x1b]52;c;SElKQUNL\a", "\\e]52;c;SElKQUNL\\a", "\\e]52;c;SElKQUNL\\a"},
    {"status request", "\x1b[6n", "\\e[6n", "\\e[6n"},
    {"tab newline cr", "a\tb\nc\rd", "a\\tb\\nc\\rd", "a\\tb\\nc\\rd"},
    {"other C0 and DEL", std::string("\x01\x1f\x7f", 3), "\\x01\\x1F\\x7F", "\\x01\\x1F\\x7F"},
    {"NUL kept visible", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
    {"8-bit CSI", "\x9b" "2J", "\\x9B2J", "\\x9B2J"},
    {"C1 as UTF-8", "\xc2\x9b" "2J", "\\u009B2J", "\xc2\\x9B2J"},
    {"accented UTF-8 kept", "Jos\xc3\xa9 M\xc3\xbcller", "Jos\xc3\xa9 M\xc3\xbcller",
     "Jos\xc3\xa9 M\xc3\xbcller"},
    {"last C1 as UTF-8", "\xc2\x9f" "x", "\\u009Fx", "\xc2\\x9Fx"},
    {"first C1 as UTF-8", "\xc2\x80", "\\u0080", "\xc2\\x80"},
    {"lone 0xC0 at the end", "ab\xc0", "ab\\xC0", "ab\xc0"},
    {"NBSP kept", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
    {"overlong slash", "\xc0\xaf", "\\xC0\\xAF", "\xc0\xaf"},
    {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80", "\xed\xa0\\x80"},
    {"last code point kept", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\\x8F\xbf\xbf"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\xf4\\x90\\x80\\x80"},
    {"cut sequence", "\xe2\x96", "\\xE2\\x96", "\xe2\\x96"},
    {"Latin-1 byte", "caf\xe9", "caf\\xE9", "caf\xe9"},
};

TEST(Visible, EveryCaseInBothCharsets) {
  for (const Case& c : cases) {
    EXPECT_EQ(visible(c.in, Charset::utf8), c.utf8) << c.name;
    EXPECT_EQ(visible(c.in, Charset::bytes), c.bytes) << c.name;
    // Text counts as visible exactly when escaping leaves it unchanged.
    EXPECT_EQ(termtext::isvisible(c.in, Charset::utf8), c.in == c.utf8) << c.name;
  }
}

TEST(Visible, NoControlByteSurvivesInEitherCharset) {
  for (int b = 0; b < 256; ++b) {
    std::string in(1, static_cast<char>(b));
    for (Charset cs : {Charset::utf8, Charset::bytes}) {
      // Read as unsigned char, since a negative char would pass for a value below 0x20.
      for (unsigned char o : visible(in, cs)) {
        EXPECT_FALSE(o < 0x20 || o == 0x7F) << "byte " << b;
        // Checked for bytes only, because in UTF-8 output 0x80 to 0x9F can be valid continuation
        // bytes, as 8F in F4 8F BF BF.
        if (cs == Charset::bytes) {
          EXPECT_FALSE(o >= 0x80 && o <= 0x9F) << "byte " << b;
        }
      }
    }
  }
}

}  // namespace
