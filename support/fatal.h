#pragma once
// The fatal-error path: the red error box, the entry in the error log
// "RODODI.OUT" and the exit (90; 80 for a fatal error raised while the first
// one is being shown).
#include <cstdint>

// Entries into the fatal path during this run; never reset.
extern int16_t fatalcount;

// Called with the log file's name once the log has been written (first
// fatalf of the run only). Does nothing unless replaced.
extern void (*loghook)(const char* logname);

// Formats the message, shows it in the error box, logs it and exits with 90.
[[noreturn]] void fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));
