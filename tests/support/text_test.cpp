// The bounded text helpers and spr's rotating slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/text.h"

namespace {

// Runs the text helpers on small literal inputs and compares results, returned pointers and buffer
// contents. Tests of the writing helpers fill a buffer with '#' first, so a byte written past the
// stated size shows up. The tests need no order among themselves; those of spr share its slots, so
// they compare pointers only with each other, not with a fixed slot.
struct CompareCase {
  const char* a;
  const char* b;
  int same;
  int prefix;
};

TEST(SupportText, SamestrAndIsprefixFoldOnlyAsciiLetters) {
  // The prefix column asks whether a begins b, not the reverse. "[" and "{" differ by 0x20 just as
  // a letter's two cases do, so folding by that bit alone would wrongly match them.
  const CompareCase cases[] = {
      {"Color", "COLOR", 1, 1}, {"COLOR", "COLORS", 0, 1}, {"COLORS", "COLOR", 0, 0},
      {"", "", 1, 1},           {"", "anything", 0, 1},    {"abc", "AB", 0, 0},
      {"\x84", "\x8E", 0, 0},   {"a\x84", "A\x84", 1, 1},  {"[", "{", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(samestr(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(isprefix(c.a, c.b), c.prefix) << c.a << " / " << c.b;
  }
}

// Only the 26 letters change case: not their neighbours, not the CP437
// letters (0x81 and 0x9A, u and U with diaeresis), not a key code.
TEST(SupportText, AsciiCaseChangesOnlyTheTwentySixLetters) {
  const char lower[] = "abcdefghijklmnopqrstuvwxyz", upper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(asciiupper(lower[i]), upper[i]);
    EXPECT_EQ(asciilower(upper[i]), lower[i]);
    EXPECT_EQ(asciiupper(upper[i]), upper[i]);
    EXPECT_EQ(asciilower(lower[i]), lower[i]);
  }
  for (char c : {'\0', '@', '[', '`', '{', '0', '\x7f', '\x81', '\x9a', '\xe1', '\xff'}) {
    EXPECT_EQ(asciiupper(c), c) << int(c);
    EXPECT_EQ(asciilower(c), c) << int(c);
  }
  // 0x100 | 'a' has a letter in its low byte: an int must be judged whole, not narrowed to a char
  // first.
  for (int k : {0x81, 0x9A, 0xFF, 0x100 | 'a', 0x4800, 0x1E00 | 'A'}) {
    EXPECT_EQ(asciiupper(k), k) << k;
    EXPECT_EQ(asciilower(k), k) << k;
  }
  EXPECT_EQ(asciiupper(int('q')), int('Q'));
  EXPECT_EQ(asciilower(int('Q')), int('q'));
}

TEST(SupportText, SkipblanksSkipsSpacesOnly) {
  const char* t = "  \tx";
  EXPECT_EQ(skipblanks(t), t + 2);
  const char* none = "x ";
  EXPECT_EQ(skipblanks(none), none);
}

TEST(SupportText, CopyzCutsAndTerminatesLeavingTheRest) {
  struct Case { const char* src; uint16_t size; const char* want; };
  const Case cases[] = {{"abcdefg", 1, ""}, {"abcdefg", 5, "abcd"}, {"ab", 8, "ab"}, {"", 3, ""}};
  for (const auto& c : cases) {
    char buf[10];
    std::memset(buf, '#', sizeof buf);
    copyz(buf, c.src, c.size);
    EXPECT_STREQ(buf, c.want);
    size_t n = std::strlen(c.want);
    // Starts after the terminator: with size 5, "abcd" takes bytes 0 to 3, the null byte 4, and
    // bytes 5 to 9 must still be '#'.
    for (size_t i = n + 1; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << "byte " << i;
  }
}

TEST(SupportText, CopypadZeroFillsExactlySizeBytes) {
  char buf[10];
  std::memset(buf, '#', sizeof buf);
  copypad(buf, "ab", 8);
  // The explicit length 8 keeps the padding nulls in the comparison; a plain C string would end at
  // the first one.
  EXPECT_EQ(std::string(buf, 8), std::string("ab\0\0\0\0\0\0", 8));
  EXPECT_EQ(buf[8], '#');
  std::memset(buf, '#', sizeof buf);
  copypad(buf, "abcdefg", 1);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], '#');
}

TEST(SupportText, AppendpadFillsTheRestOfTheBuffer) {
  char buf[10];
  std::memset(buf, '#', sizeof buf);
  std::strcpy(buf, "C:");
  // The size counts the whole buffer, text already there included: 2 for "C:", 5 for "\REPO" and 1
  // for the null make 8.
  appendpad(buf, "\\REPORTS\\", 8);
  EXPECT_EQ(std::string(buf, 8), std::string("C:\\REPO\0", 8));
  EXPECT_EQ(buf[8], '#');
}

TEST(SupportText, TrimlenLeavesOffWhiteSpaceAndEofMarks) {
  struct Case { const char* text; uint16_t len; };
  // "ab\x1a" "c" is split because c is a hex digit and would join the escape. Its length of 4
  // shows that a mark inside the text stays.
  const Case cases[] = {
      {"ab \t\r\n\x1a", 2}, {"   ", 0}, {"", 0}, {"ab\x1a \x1a\v\f", 2},
      {" a b ", 4},         {"ab\x1a" "c", 4}, {"\xff ", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(trimlen(c.text), c.len) << '"' << c.text << '"';
}

TEST(SupportText, TrimendAndTrimcountCutInPlace) {
  char a[] = "name  \x1a";
  EXPECT_STREQ(trimend(a), "name");
  char b[] = "name \r\n";
  EXPECT_EQ(trimcount(b), 3);
  EXPECT_STREQ(b, "name");
  char c[] = "name";
  EXPECT_EQ(trimcount(c), 0);
}

TEST(SupportText, PadblankFillsToSizeMinusOne) {
  char buf[12] = "ab";
  padblank(buf, 6);
  EXPECT_STREQ(buf, "ab   ");
  char full[12] = "abcdefgh";
  // Text already longer than the size is left whole, not cut to 5 characters.
  padblank(full, 6);
  EXPECT_STREQ(full, "abcdefgh");
}

TEST(SupportText, LastwordCornerCases) {
  struct Case { const char* text; size_t offset; };
  const Case cases[] = {
      {"Display type: COLOR", 14}, {"COLOR", 0}, {"  ", 0},   {"", 0},
      {"a COLOR ", 2},             {" x", 1},    {"a\nb", 2}, {"x \t", 0},
  };
  // Trailing white space doesn't count as a word, and a text with no word gives its own start.
  for (const auto& c : cases) EXPECT_EQ(lastword(c.text), c.text + c.offset) << '"' << c.text << '"';
}

TEST(SupportText, SprRotatesFourSlots) {
  char* first = spr("%d", 1);
  char* second = spr("%d", 2);
  char* third = spr("%d", 3);
  char* fourth = spr("%d", 4);
  EXPECT_STREQ(first, "1");
  EXPECT_STREQ(fourth, "4");
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(third, fourth);
  EXPECT_NE(first, fourth);
  // The fifth call reuses the first slot, so a result holds only until the fourth call after it.
  char* fifth = spr("%s", "five");
  EXPECT_EQ(fifth, first);
  EXPECT_STREQ(first, "five");
  EXPECT_STREQ(second, "2");
}

TEST(SupportText, SprFormatsTheSystemsFormats) {
  EXPECT_STREQ(spr("(%3ld.%1.1ld%%)", 42L, 7L), "( 42.7%)");
  // Each * takes an int argument: width 6, then precision 3, giving "abc" and three blanks.
  EXPECT_STREQ(spr("%-*.*s|", 6, 3, "abcdef"), "abc   |");
  EXPECT_STREQ(spr("%-*s|", 4, "ab"), "ab  |");
}

TEST(SupportText, SprReturns119Characters) {
  std::string text(119, 'x');
  EXPECT_EQ(std::string(spr("%s", text.c_str())), text);
}

}  // namespace
