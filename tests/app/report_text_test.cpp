// Percentages and bars of the summary reports.
#include <gtest/gtest.h>

#include <string>

#include "app/reports.h"

namespace {

// The bar as readable text: '#' full block, '|' half block, '.' blank.
std::string shape(const char* bar) {
  std::string s;
  for (const char* p = bar; *p; p++) {
    // Taken as unsigned because, where char is signed, byte 219 would read as -37 and match none
    // of the codes below.
    uint8_t c = uint8_t(*p);
    s += c == 219 ? '#' : c == 221 ? '|' : c == ' ' ? '.' : '?';
  }
  return s;
}

std::string rep(char c, int n) { return std::string(size_t(n), c); }

// Digits past the tenth are cut, not rounded: 2 of 3 is 66.66... and must print 66.6. A total of 0
// gives 0.0 whatever the count, and a count above the total may pass 100.
TEST(ReportPcttext, TruncatedTenths) {
  struct Case {
    int16_t count, total;
    const char* text;
  } cases[] = {
      {1, 3, "( 33.3%)"},  {2, 3, "( 66.6%)"},  {3, 3, "(100.0%)"}, {0, 0, "(  0.0%)"},
      {5, 0, "(  0.0%)"},  {1, 8, "( 12.5%)"},  {0, 7, "(  0.0%)"}, {2, 1, "(200.0%)"},
      {1, 7, "( 14.2%)"},  {999, 1000, "( 99.9%)"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(pcttext(c.count, c.total), c.text) << c.count << "/" << c.total;
}

// A width of 22 has 44 half cells. 1 of 3 is 14.67 of them, rounded to 15: 7 full blocks, a half
// block, 14 blanks. 1 of 8 is 5.5, rounded up to 6: 3 full blocks, no half.
TEST(ReportBartext, HalfCellsRoundedUp) {
  struct Case {
    int16_t width;
    int32_t count, total;
    std::string bar;
  } cases[] = {
      {22, 1, 3, rep('#', 7) + "|" + rep('.', 14)},
      {22, 2, 3, rep('#', 14) + "|" + rep('.', 7)},
      {22, 3, 3, rep('#', 22)},
      {22, 0, 3, rep('.', 22)},
      {22, 5, 0, rep('.', 22)},
      {22, 1, 8, rep('#', 3) + rep('.', 19)},
      {22, 7, 3, rep('#', 22)},           // more than the whole: capped
      {22, -1, 3, rep('.', 22)},          // negative: no blocks
      {10, 1, 4, rep('#', 2) + "|" + rep('.', 7)},  // 5 half cells
      {4, 1, 16, "|..."},                 // 0.5 half cells round up to 1
      {80, 1, 1, rep('#', 80)},
      {80, 1, 2, rep('#', 40) + rep('.', 40)},
      {0, 1, 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shape(bartext(c.width, c.count, c.total)), c.bar)
        << c.width << " " << c.count << "/" << c.total;
}

TEST(ReportBartext, NeverLongerThanItsBuffer) {
  EXPECT_LE(std::string(bartext(200, 0, 1)).size(), 81u);
  EXPECT_LE(std::string(bartext(200, 1, 1)).size(), 81u);
}

}  // namespace
