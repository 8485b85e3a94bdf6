// Keys through the platform, waits, the User-ID filter and pointer guards.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/headless.h"
#include "support/keyboard.h"

namespace {

TEST(SupportKeyboard, GetkeyGivesPcKeyValues) {
  platform::startheadless();
  platform::headlessreset();
  struct Case { const char* bytes; uint16_t key; };
  const Case cases[] = {
      {"\r", keyenter}, {"a", 'a'},          {"\x1b[B", keydown}, {"\x1b[A", keyup},
      {"\x1b[H", keyhome}, {"\x1b[6~", keypgdn}, {"\x1b[Z", keybacktab}, {"\x7f", keybksp},
      {"\t", keytab},   {"\x1b[3~", keydel},  {"\xc3\xa9", 0x82},     // é is CP437 130
  };
  for (const auto& c : cases) {
    platform::queuebytes(c.bytes);
    EXPECT_EQ(getkey(), c.key) << c.bytes + (c.bytes[0] == 27);
  }
  platform::headlessreset();
}

TEST(SupportKeyboard, WaitmsWaitsAtLeastItsCount) {
  platform::startheadless();
  for (uint16_t ms : {0, 1, 30}) {
    auto start = std::chrono::steady_clock::now();
    waitms(ms);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(ms)) << ms;
  }
}

TEST(SupportKeyboard, IsidcharAcceptsExactlyTheIdCharacters) {
  // The accepted codes 0 to 255, one row of 16 a line (1 accepted): letters,
  // digits, blank, apostrophe, comma, hyphen, full stop, underscore, and the
  // code page's letters 128 to 165 and 224 to 239.
  const char* chart[16] = {
      "0000000000000000", "0000000000000000", "1000000100001110", "1111111111000000",  // 0x00-0x3F
      "0111111111111111", "1111111111100001", "0111111111111111", "1111111111100000",  // 0x40-0x7F
      "1111111111111111", "1111111111111111", "1111110000000000", "0000000000000000",  // 0x80-0xBF
      "0000000000000000", "0000000000000000", "1111111111111111", "0000000000000000",  // 0xC0-0xFF
  };
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(isidchar(static_cast<int16_t>(c)), chart[c / 16][c % 16] - '0') << c;
  const int16_t outside[] = {-1, -128, -32768, 256, 0x4800, 0x5000, 32767};
  for (int16_t c : outside) EXPECT_EQ(isidchar(c), 0) << c;
}

TEST(SupportKeyboard, PointerGuards) {
  int x = 0;
  EXPECT_EQ(ptrok(nullptr), 0);
  EXPECT_EQ(ptrok(&x), 1);
  EXPECT_EQ(ptrlen(nullptr, 38), 0);
  EXPECT_EQ(ptrlen(&x, 38), 38);
}

}  // namespace
