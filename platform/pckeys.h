#pragma once
// PC keyboard values the displays produce: a character code 1..255, or the
// BIOS scan code * 256 for keys without a character.

namespace platform::pckey {

constexpr int backspace = 8, tab = 9, enter = 13, esc = 27, ctrlc = 3;
constexpr int shifttab = 0x0F00;
constexpr int f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00, f5 = 0x3F00;
constexpr int f6 = 0x4000, f7 = 0x4100, f8 = 0x4200, f9 = 0x4300, f10 = 0x4400;
constexpr int f11 = 0x8500, f12 = 0x8600;
constexpr int home = 0x4700, up = 0x4800, pgup = 0x4900, left = 0x4B00, center = 0x4C00;
constexpr int right = 0x4D00, end = 0x4F00, down = 0x5000, pgdn = 0x5100;
constexpr int ins = 0x5200, del = 0x5300;

}  // namespace platform::pckey
