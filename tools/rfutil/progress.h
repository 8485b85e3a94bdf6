#pragma once
// Progress of a long run on standard error, when standard error is a
// terminal: records done of the total, the rate and the time left, rewritten
// in place at most once a second and cleared at the end. Nothing at all when
// standard error is not a terminal.
#include <chrono>
#include <string>

// The clock progress reads, steady_clock::now unless a test sets its own.
using ProgressClock = std::chrono::steady_clock::time_point (*)();
void progressclock(ProgressClock clock);

class Progress {
 public:
  // verb ("saved"); total records, 0 when unknown.
  Progress(const char* verb, unsigned long long total);
  ~Progress();  // clears the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // done records so far; when total is unknown, fraction is the share of the
  // work done (0..1, negative when unknown too).
  void tick(unsigned long long done, double fraction = -1);
  // Clears the line, before the command's own summary.
  void finish();

 private:
  // One progress line in place of the last.
  void show(unsigned long long done, double fraction);
  const char* verb;
  unsigned long long total;
  bool on;
  bool shown = false;
  unsigned calls = 0;
  std::chrono::steady_clock::time_point start, last;
};
