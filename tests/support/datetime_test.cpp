// Packed dates and times and their text forms.
#include <gtest/gtest.h>

#include <ctime>

#include "support/datetime.h"

namespace {

// The packed form of a date.
uint16_t packdate(int year, int month, int day) {
  // Seven bits of years since 1980, four of month and five of day: 5 March 1994 is 14 * 512 + 3 *
  // 32 + 5 = 7269, or 0x1C65. Nothing is checked, so the tests can also pack impossible dates such
  // as month 13 or day 0.
  return static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
}

// The packed form of a time.
uint16_t packtime(int hour, int minute, int second) {
  // Five bits of hour, six of minute and five of seconds halved. An odd second is lost: 7 is
  // stored as 3 and reads back as 6.
  return static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
}

TEST(SupportDatetime, FixedFormsOfPackedDates) {
  struct Case { uint16_t date; const char* text; const char* stamp; };
  // An impossible date gives empty text in both forms. 2000 is a leap year because 400 divides it,
  // while 2100 is not. 2107 is the last year that seven bits can hold (1980 + 127), and the value
  // 0 fails because its month and day are 0.
  const Case cases[] = {
      {0x1C65, "03/05/1994", "05-MAR-94"},
      {packdate(2000, 2, 29), "02/29/2000", "29-FEB-00"},
      {packdate(2100, 2, 29), "", ""},
      {packdate(2001, 2, 29), "", ""},
      {packdate(2096, 2, 29), "02/29/2096", "29-FEB-96"},
      {packdate(1980, 1, 1), "01/01/1980", "01-JAN-80"},
      {packdate(2107, 12, 31), "12/31/2107", "31-DEC-07"},
      {packdate(2024, 9, 30), "09/30/2024", "30-SEP-24"},
      {packdate(2024, 9, 31), "", ""},
      {0, "", ""},
      {packdate(1994, 13, 1), "", ""},
      {packdate(1994, 3, 0), "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(datetext(c.date), c.text) << std::hex << c.date;
    EXPECT_STREQ(datestamp(c.date), c.stamp) << std::hex << c.date;
  }
}

TEST(SupportDatetime, TheConvertersKeepSeparateBuffers) {
  // All three results are fetched before the first is compared; with a shared buffer the later
  // calls would overwrite the earlier text.
  char* d = datetext(0x1C65);
  char* s = datestamp(0x1C65);
  char* t = timetext(packtime(13, 7, 42));
  EXPECT_STREQ(d, "03/05/1994");
  EXPECT_STREQ(s, "05-MAR-94");
  EXPECT_STREQ(t, "13:07:42");
}

TEST(SupportDatetime, TimetextOfPackedTimes) {
  struct Case { uint16_t time; const char* text; };
  // The last three values are built by hand with one field out of range: hour 24, minute 60, and
  // 30 two-second units, which would be second 60.
  const Case cases[] = {
      {packtime(9, 5, 7), "09:05:06"}, {packtime(13, 7, 42), "13:07:42"},
      {packtime(0, 0, 0), "00:00:00"}, {packtime(23, 59, 58), "23:59:58"},
      {static_cast<uint16_t>(24 * 2048), ""}, {static_cast<uint16_t>(60 * 32), ""},
      {static_cast<uint16_t>(30), ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(timetext(c.time), c.text) << std::hex << c.time;
}

TEST(SupportDatetime, DatefmtStyles) {
  struct Case { int16_t style; char sep; const char* want; };
  // Styles 12 and up repeat the forms of 0 and up with a four-digit year, as 4 and 16 show. Styles
  // 0 and 12 have no year, and 10 and 11 have four digits already. The separator goes into the
  // numeric and day-month-year forms only: style 11 gets a full stop here and does not use it.
  const Case cases[] = {
      {0, '/', "03/05"},         {2, '/', "03/94"},         {4, '/', "03/05/94"},
      {6, '/', "05/Mar/94"},     {7, '-', "05-MAR-94"},     {8, '/', "Mar 5, 94"},
      {9, '/', "MAR 5, 94"},     {10, '/', "March 5, 1994"}, {11, '.', "MARCH 5, 1994"},
      {12, '/', "03/05"},        {14, '/', "03/1994"},      {16, '/', "03/05/1994"},
      {19, '-', "05-MAR-1994"},  {20, '/', "Mar 5, 1994"},  {23, '/', "MARCH 5, 1994"},
  };
  for (const auto& c : cases) {
    char buf[24];
    EXPECT_STREQ(datefmt(1994, 3, 5, buf, sizeof buf, c.style, c.sep), c.want) << c.style;
  }
}

TEST(SupportDatetime, DatefmtCutsToSize) {
  char buf[24] = "untouched";
  // Size 6 counts the terminator, so five characters of "03/05/1994" remain.
  EXPECT_STREQ(datefmt(1994, 3, 5, buf, 6, 16, '/'), "03/05");
  // 30 February must clear the buffer, which still holds the text of the call before.
  EXPECT_STREQ(datefmt(1994, 2, 30, buf, sizeof buf, 16, '/'), "");
}

TEST(SupportDatetime, TimefmtStyles) {
  struct Case { int16_t h, m, s, style; const char* want; };
  // The style's units digit picks the clock and suffix: 0 and 5 are the 24-hour clock, 1 to 4 add
  // a small a, am, p or pm with or without a blank, and 6 to 9 use capitals. Adding 10 appends the
  // seconds, adding 20 pads the hour to two digits and adding 30 does both. In the 12-hour styles
  // hour 0 is shown as 12. A field out of range gives empty text.
  const Case cases[] = {
      {0, 30, 0, 0, "0:30"},          {0, 30, 0, 2, "12:30am"},     {0, 30, 0, 9, "12:30 AM"},
      {0, 30, 0, 14, "12:30:00 am"},  {0, 30, 0, 20, "00:30"},      {0, 30, 0, 1, "12:30a"},
      {12, 5, 9, 3, "12:05 p"},       {13, 5, 9, 4, "1:05 pm"},     {13, 5, 9, 5, "13:05"},
      {13, 5, 9, 6, "1:05P"},         {13, 5, 9, 10, "13:05:09"},   {9, 5, 9, 30, "09:05:09"},
      {21, 0, 0, 27, "09:00PM"},      {11, 59, 59, 12, "11:59:59am"}, {23, 59, 59, 34, "11:59:59 pm"},
      {24, 0, 0, 0, ""},              {0, 60, 0, 0, ""},            {0, 0, 60, 0, ""},
      {-1, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    char buf[16];
    EXPECT_STREQ(timefmt(c.h, c.m, c.s, buf, sizeof buf, c.style), c.want)
        << c.h << ":" << c.m << ":" << c.s << " style " << c.style;
  }
}

TEST(SupportDatetime, ValidityAndMonthLengths) {
  struct Case { int16_t y, m, d; int valid; };
  // Unlike the packed form, this check takes years 1 to 9999, so the years just outside, 0 and
  // 10000, are refused.
  const Case cases[] = {
      {1900, 2, 29, 0}, {2000, 2, 29, 1}, {2100, 2, 29, 0}, {2004, 2, 29, 1}, {2003, 2, 28, 1},
      {1, 1, 1, 1},     {9999, 12, 31, 1}, {0, 1, 1, 0},    {10000, 1, 1, 0}, {1994, 4, 31, 0},
      {1994, 0, 1, 0},  {1994, 12, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(datevalid(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
  // The month comes first here and the year second, the reverse of datevalid's order.
  EXPECT_EQ(monthdays(2, 1900), 28);
  EXPECT_EQ(monthdays(2, 2000), 29);
  EXPECT_EQ(monthdays(11, 2000), 30);
  EXPECT_EQ(timevalid(23, 59, 59), 1);
  EXPECT_EQ(timevalid(0, 0, -1), 0);
}

TEST(SupportDatetime, TodayAndNowFollowTheLocalClock) {
  // Read the clock on both sides so that a change of second, minute or day
  // between the reads cannot make the check fail.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::time_t before = std::time(nullptr);
    uint16_t date = today(), time = now();
    std::time_t after = std::time(nullptr);
    // Equal readings mean that today() and now() ran within one second, so one broken-down time
    // serves for both.
    if (before != after) continue;
    std::tm tm{};
    localtime_r(&before, &tm);
    // tm_year counts from 1900 and tm_mon from 0, while packdate takes the full year and months
    // from 1.
    EXPECT_EQ(date, packdate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
    EXPECT_EQ(time, packtime(tm.tm_hour, tm.tm_min, tm.tm_sec));
    return;
  }
  // Reached only when the second changed during each of the three attempts.
  ADD_FAILURE() << "the clock kept changing";
}

}  // namespace
