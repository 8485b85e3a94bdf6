// Dates and times as DOS packed words and their text forms.
#include "support/datetime.h"

#include <cstdio>
#include <ctime>

#include "support/text.h"

namespace {
// Slot 0 is a placeholder so that a month number 1..12 indexes the table directly; datefmt rejects
// other months before the lookup.
constexpr char monthnames[13][10] = {"X",    "January", "February",  "March",   "April",
                                     "May",  "June",    "July",      "August",  "September",
                                     "October", "November", "December"};
constexpr int16_t daysin[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Each buffer holds its longest text plus the NUL, here 10 + 1. They are static, so a second call
// of the same function overwrites the text returned by the first.
char datebuf[11];
char stampbuf[10];
char timebuf[9];

// The current local broken-down time.
std::tm localnow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Converts the ASCII letters of text to upper case.
void upcase(char* text) {
  for (; *text; ++text) *text = asciiupper(*text);
}

// The longest valid date text is "September 30, 9999" (18 characters); the
// work buffer has room for any 16-bit year the formats could be handed.
constexpr int worksize = 24;

// Formats the date layout for style modulo 12 into work (worksize bytes).
void datelayout(char* work, int16_t style, int16_t year, uint8_t month, uint8_t day, char sep) {
  const char* name = monthnames[month];
  // Styles pair up, the odd one sharing its even neighbour's layout. %02d sets only a minimum
  // width, so a four-digit year prints whole.
  switch (style % 12) {
    case 0: case 1: std::snprintf(work, worksize, "%02d%c%02d", month, sep, day); break;
    case 2: case 3: std::snprintf(work, worksize, "%02d%c%02d", month, sep, year); break;
    case 4: case 5:
      std::snprintf(work, worksize, "%02d%c%02d%c%02d", month, sep, day, sep, year);
      break;
    case 6: case 7:
      std::snprintf(work, worksize, "%02d%c%3.3s%c%02d", day, sep, name, sep, year);
      break;
    case 8: case 9: std::snprintf(work, worksize, "%3.3s %d, %02d", name, day, year); break;
    case 10: case 11: std::snprintf(work, worksize, "%s %d, %02d", name, day, year); break;
    default: work[0] = 0; break;
  }
}
}  // namespace

uint16_t today() {
  std::tm tm = localnow();
  // The year takes bits 9 and up, the month bits 5..8, the day bits 0..4: 15 March 2024 gives
  // 44*512 + 3*32 + 15 = 22639.
  return static_cast<uint16_t>((tm.tm_year + 1900 - 1980) * 512 + (tm.tm_mon + 1) * 32 + tm.tm_mday);
}

uint16_t now() {
  std::tm tm = localnow();
  // Seconds are halved to fit five bits, so an odd second is lost: 13:45:31 reads back as
  // 13:45:30.
  return static_cast<uint16_t>(tm.tm_hour * 2048 + tm.tm_min * 32 + tm.tm_sec / 2);
}

char* datetext(uint16_t date) {
  // Style 16 picks layout 4 (16 % 12) but, being above 9, keeps the full year.
  return datefmt(static_cast<int16_t>(1980 + (date >> 9)), (date >> 5) & 15, date & 31, datebuf,
                 sizeof datebuf, 16, '/');
}

char* datestamp(uint16_t date) {
  return datefmt(static_cast<int16_t>(1980 + (date >> 9)), (date >> 5) & 15, date & 31, stampbuf,
                 sizeof stampbuf, 7, '-');
}

char* timetext(uint16_t time) {
  // Style 30 means a padded hour (20 and up) and, with the remaining 10, seconds on a 24-hour
  // clock.
  return timefmt(time >> 11, (time >> 5) & 63, static_cast<int16_t>(2 * (time & 31)), timebuf,
                 sizeof timebuf, 30);
}

char* datefmt(int16_t year, int16_t month, int16_t day, char* dest, uint16_t size, int16_t style,
              char sep) {
  if (!datevalid(year, month, day)) {
    dest[0] = 0;
    return dest;
  }
  char work[worksize];
  // The year is cut by the raw style, before the modulo: 2005 becomes 05 with style 4 but stays
  // 2005 with style 16.
  datelayout(work, style, static_cast<int16_t>(style <= 9 ? year % 100 : year), static_cast<uint8_t>(month),
             static_cast<uint8_t>(day), sep);
  if (style & 1) upcase(work);
  return copyz(dest, work, size);
}

char* timefmt(int16_t hour, int16_t minute, int16_t second, char* dest, uint16_t size,
              int16_t style) {
  if (!timevalid(hour, minute, second)) {
    dest[0] = 0;
    return dest;
  }
  int padded = style >= 20;
  style = static_cast<int16_t>(style % 20);
  char suffix[4] = "";
  // 0 keeps the 24-hour clock; 1 to 4 append p, pm, " p" or " pm" (or the a forms).
  int m = style % 5;
  if (m != 0) {
    int n = 0;
    if (m == 3 || m == 4) suffix[n++] = ' ';
    // The suffix must be chosen before the hour is reduced below: 0 becomes 12a, 12 becomes 12p,
    // 13 becomes 1p.
    suffix[n++] = hour >= 12 ? 'p' : 'a';
    if (m == 2 || m == 4) suffix[n++] = 'm';
    suffix[n] = 0;
    hour = static_cast<int16_t>(hour % 12);
    if (hour == 0) hour = 12;
  }
  // Fits the longest form, "12:34:56 pm", 11 characters and the NUL.
  char work[12];
  if (style >= 10)
    std::snprintf(work, sizeof work, padded ? "%02d:%02d:%02d%s" : "%d:%02d:%02d%s", hour, minute,
                  second, suffix);
  else
    std::snprintf(work, sizeof work, padded ? "%02d:%02d%s" : "%d:%02d%s", hour, minute, suffix);
  if (style % 10 >= 6) upcase(work);
  return copyz(dest, work, size);
}

int datevalid(int16_t year, int16_t month, int16_t day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
  return (day >= 1 && day <= monthdays(month, year)) ? 1 : 0;
}

int timevalid(int16_t hour, int16_t minute, int16_t second) {
  return (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59)
             ? 1 : 0;
}

int16_t monthdays(int16_t month, int16_t year) {
  if (month < 1 || month > 12) return 0;
  int leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  // February 2000 has 29 days, February 1900 only 28.
  return static_cast<int16_t>(daysin[month] + (month == 2 && leap ? 1 : 0));
}
