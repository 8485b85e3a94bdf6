#pragma once
// Shared helpers of the screen library tests: direct access to the headless
// cell buffer, patterned screens and images, queued keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/headless.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "screen/cells.h"
#include "screen/window.h"

namespace screentest {

// The character byte of screen cell (col,row).
inline uint8_t ch(int col, int row) { return platform::cells()[(row * 80 + col) * 2]; }
// The attribute byte of screen cell (col,row).
inline uint8_t at(int col, int row) { return platform::cells()[(row * 80 + col) * 2 + 1]; }

// Characters col0..col1 of a screen row as a string.
inline std::string text(int row, int col0, int col1) {
  std::string s;
  for (int c = col0; c <= col1; ++c) s += static_cast<char>(ch(c, row));
  return s;
}

// Fills an image with a pattern that differs from cell to cell.
inline void pattern(uint8_t* img, int seed) {
  for (int i = 0; i < 2000; ++i) {
    img[2 * i] = static_cast<uint8_t>('!' + (i * 7 + seed) % 90);
    img[2 * i + 1] = static_cast<uint8_t>(0x80 | ((i * 13 + seed) & 0x7F));
  }
}

// Queues key values for getkey.
inline void keys(std::initializer_list<int> ks) {
  for (int k : ks) platform::queuekey(k);
}

// Queues the characters of a text as keys.
inline void typed(const std::string& s) {
  for (unsigned char c : s) platform::queuekey(c);
}

// Every test starts on a known screen: whole-screen console window, blank
// cells in 0x07, cursor at the top left, origin (0,0), colour display.
class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headlessreset();
    scrcolor = 1;
    setwindow(nullptr, 0, 0, 79, 24, 1);
    setattr(0x07);
    scrclear(nullptr, 0x07);
    locate(0, 0);
    setorigin(0, 0);
  }
  void TearDown() override {
    platform::headlessreset();
    scrcolor = 1;
  }
};

}  // namespace screentest
