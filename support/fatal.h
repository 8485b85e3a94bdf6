#pragma once
// The fatal-error path: fatalf and memfail end the program through the path
// the program has set. The text screen's path (the red error box, the entry in
// the error log "RODODI.OUT", exit 90; 80 for a fatal error raised while the
// first one is being shown) is set by usefatalbox() of the fatalbox library.
// Until a path is set, the plain one holds: the message on standard error, the
// same log entry, the same exit statuses.
#include <cstdint>

// Entries into the fatal path during this run; never reset.
extern int16_t fatalcount;

// Called with the log file's name once the log has been written (first
// fatalf of the run only). Does nothing unless replaced.
extern void (*loghook)(const char* logname);

// Formats the message, shows it, logs it and exits with 90.
[[noreturn]] void fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A way through the fatal path, given the message to show and log: fatalf's
// formatted text, or memfail's notice. Neither function returns, except by an
// exception thrown from loghook.
struct FatalPath {
  void (*fatal)(const char* message);
  void (*memory)(const char* message);
};

// Makes path the one fatalf and memfail take from now on.
void setfatalpath(const FatalPath& path);
