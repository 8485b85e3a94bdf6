// Progress lines on a terminal.
#include "tools/rfutil/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

ProgressClock now = std::chrono::steady_clock::now;

// "1:02:03" or "2:03".
std::string clock(double seconds) {
  // Rounds to the nearest second, with negatives as 0: 59.6 gives "1:00", 3723 gives "1:02:03".
  long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
  char b[32];
  if (s >= 3600) std::snprintf(b, sizeof b, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(b, sizeof b, "%ld:%02ld", s / 60, s % 60);
  return b;
}

}  // namespace

void progressclock(ProgressClock clock) { now = clock ? clock : std::chrono::steady_clock::now; }

Progress::Progress(const char* v, unsigned long long t)
    : verb(v), total(t), on(isatty(2) == 1) {
  start = last = now();
}

Progress::~Progress() { finish(); }

void Progress::finish() {
  // Returns to the first column and erases to the end of the line.
  if (shown) std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown = false;
  // Later ticks draw nothing, and the destructor's second call finds nothing to clear.
  on = false;
}

void Progress::tick(unsigned long long done, double fraction) {
  if (!on || (++calls & 255) != 0) return;
  auto at = now();
  if (at - last < std::chrono::seconds(1)) return;
  last = at;
  show(done, fraction);
}

// One progress line in place of the last.
void Progress::show(unsigned long long done, double fraction) {
  // tick has just set last to the current time, so this is the whole elapsed time.
  double secs = std::chrono::duration<double>(last - start).count();
  double rate = secs > 0 ? static_cast<double>(done) / secs : 0;
  // A known total overrides the caller's fraction.
  if (total > 0) fraction = static_cast<double>(done) / static_cast<double>(total);
  char line[160];
  int n = total > 0 ? std::snprintf(line, sizeof line, "%llu of %llu records %s", done, total, verb)
                    : std::snprintf(line, sizeof line, "%llu records %s", done, verb);
  std::string text(line, static_cast<size_t>(n));
  std::snprintf(line, sizeof line, ", %.0f/s", rate);
  text += line;
  // Skips an unknown (negative) share and a division by zero. After 30 s at 0.25, 30 / 0.25 - 30
  // leaves 90 s, shown as "1:30".
  if (fraction > 0 && fraction <= 1) {
    std::snprintf(line, sizeof line, " (%.0f%%), %s left", fraction * 100, clock(secs / fraction - secs).c_str());
    text += line;
  }
  std::fprintf(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
  shown = true;
}
