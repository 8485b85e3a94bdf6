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
  // Walk every code and compare with the accepted set, written as ranges.
  auto accepted = [](int c) {
    const int ranges[][2] = {{'A', 'Z'}, {'a', 'z'}, {'0', '9'}, {' ', ' '},   {'\'', '\''},
                             {',', '.'}, {'_', '_'}, {128, 165}, {224, 239}};
    for (const auto& r : ranges)
      if (c >= r[0] && c <= r[1]) return 1;
    return 0;
  };
  for (int c = -300; c <= 300; ++c) EXPECT_EQ(isidchar(static_cast<int16_t>(c)), accepted(c)) << c;
  const int16_t rejected[] = {127, 166, 223, 240, 255, '!', '/', 0, -1, 256, 0x4800};
  for (int16_t c : rejected) EXPECT_EQ(isidchar(c), 0) << c;
  const int16_t taken[] = {128, 165, 224, 239, '\'', '-', '.', ','};
  for (int16_t c : taken) EXPECT_EQ(isidchar(c), 1) << c;
}

TEST(SupportKeyboard, PointerGuards) {
  int x = 0;
  EXPECT_EQ(ptrok(nullptr), 0);
  EXPECT_EQ(ptrok(&x), 1);
  EXPECT_EQ(ptrlen(nullptr, 38), 0);
  EXPECT_EQ(ptrlen(&x, 38), 38);
}

}  // namespace
