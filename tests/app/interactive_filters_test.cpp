// The three field filters of the dialogs: the User-ID characters, the device
// digit that replaces the field text, and the printable file-name characters.
#include <gtest/gtest.h>

#include "app/dialogs.h"

namespace {

struct KeyCase {
  int16_t key;
  int expected;
};

// The User-ID filter takes letters, digits, a few marks and the accented
// letters of the PC code page, nothing else.
TEST(InteractiveFilters, UidKeyTakesIdCharacters) {
  const KeyCase cases[] = {{'A', 1},  {'z', 1},  {'7', 1},   {' ', 1},  {'\'', 1},
                           {',', 1},  {'-', 1},  {'.', 1},   {'_', 1},  {0x82, 1},
                           {0x81, 1}, {165, 1},  {224, 1},   {239, 1},  {'!', 0},
                           {'/', 0},  {127, 0},  {166, 0},   {223, 0},  {240, 0},
                           {255, 0},  {0, 0},    {13, 0},    {0x4800, 0}};
  for (const KeyCase& c : cases) EXPECT_EQ(uidkey(c.key), c.expected) << "key " << c.key;
}

// 1, 2 and 3 replace the field text and stay out of the field themselves;
// every other key is let through and leaves the text alone.
TEST(InteractiveFilters, DevKeyDigitReplacesText) {
  for (char digit : {'1', '2', '3'}) {
    char text[2] = "1";
    EXPECT_EQ(devkey(digit, text), 0);
    EXPECT_EQ(text[0], digit);
    EXPECT_EQ(text[1], 0);
  }
  for (int16_t other : {int16_t('0'), int16_t('4'), int16_t('x'), int16_t(' '), int16_t(0x4800)}) {
    char text[2] = "2";
    EXPECT_EQ(devkey(other, text), 1) << "key " << other;
    EXPECT_STREQ(text, "2");
  }
}

// File names are printable ASCII, blank included.
TEST(InteractiveFilters, FileKeyTakesPrintableAscii) {
  const KeyCase cases[] = {{31, 0},  {32, 1},   {'A', 1},  {'.', 1},    {'/', 1},
                           {126, 1}, {127, 0},  {0x82, 0}, {255, 0},    {0, 0},
                           {8, 0},   {27, 0},   {0x5300, 0}};
  for (const KeyCase& c : cases) EXPECT_EQ(filekey(c.key), c.expected) << "key " << c.key;
}

}  // namespace
