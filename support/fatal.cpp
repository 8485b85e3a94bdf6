// fatalf and memfail, passed on to the path the program has set; the plain
// path for programs that set none.
#include "support/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/fatal_log.h"
#include "support/memory.h"
#include "support/text.h"
#include "termtext/visible.h"

int16_t fatalcount = 0;

namespace {
// Does nothing; the default of loghook.
void nohook(const char*) {}

// The message of the fatal error being shown, for the path to show and log.
char message[1024];

// Writes the entry to the log and the message's lines to standard error, shown
// visibly (ours: as it is, since out of memory nothing may be allocated); a
// log that cannot be opened gets the entry on standard error instead.
void plainentry(const char* msg, bool ours) {
  if (!logfatal(msg)) return;
  if (ours) {
    std::fprintf(stderr, "%s\n", msg);
    std::fflush(stderr);
    return;
  }
  std::string_view text = msg;
  for (size_t end; (end = text.find('\n')) != text.npos; text.remove_prefix(end + 1))
    std::fprintf(stderr, "%s\n", termtext::visible(text.substr(0, end)).c_str());
  std::fprintf(stderr, "%s\n", termtext::visible(text).c_str());
  std::fflush(stderr);
}

// A program without the text screen: the entry, loghook, exit 90; a second
// entry exits 80 at once.
void plainfatal(const char* msg) {
  if (++fatalcount >= 2) std::exit(80);
  plainentry(msg, false);
  loghook(logfilename);
  std::exit(90);
}

// The memory notice of the plain path: the entry and exit 90.
void plainmemory(const char* msg) {
  if (++fatalcount >= 2) std::exit(80);
  plainentry(msg, true);
  std::exit(90);
}

FatalPath path = {plainfatal, plainmemory};
}  // namespace

void (*loghook)(const char* logname) = nohook;

void setfatalpath(const FatalPath& p) { path = p; }

void fatalf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  path.fatal(message);
  std::exit(90);
}

void memfail() {
  copyz(message, "There is not enough memory to continue.", sizeof message);
  path.memory(message);
  std::exit(90);
}
