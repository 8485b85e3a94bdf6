// Option lookup in message source files: NAME {value}, with ~ escapes.
#include "support/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "support/fatal.h"
#include "support/memory.h"
#include "support/text.h"

namespace {
constexpr int valuesize = 200;
constexpr int namesize = 9;  // 8 characters and the terminator
// The largest message file read: many times what a board's message files
// hold (a few hundred options of at most a few hundred bytes each). A larger
// one would be read to its end for an option it may not hold.
constexpr off_t largestfile = off_t(1) << 20;
char* valuebuf = nullptr;
char optname[namesize];
FILE* optfile = nullptr;

// 1 for the white-space codes 9..13 and 32.
int iswhite(int c) { return c == ' ' || (c >= 9 && c <= 13); }

// 1 for A-Z, a-z and 0-9.
int isnamechar(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// 1 for the characters a tilde escapes.
int isescaped(int c) { return c == '~' || c == '}' || c == '|' || c == ']'; }

// Reads up to the opening brace, keeping the last run of letters and digits
// (at most 9 stored) in run; 1 when the brace was reached. c is the first
// character, already read.
int readname(int c, char* run, int* len) {
  int closed = 0;
  for (; c != EOF && c != '{'; c = std::fgetc(optfile)) {
    if (!isnamechar(c)) {
      closed = 1;
      continue;
    }
    if (closed) *len = 0, closed = 0;
    if (*len < namesize) run[(*len)++] = static_cast<char>(c);
  }
  run[*len] = 0;
  return c == '{';
}
// The file opened for reading when it is a regular file, else null: a FIFO
// would block the open or the read, a device such as /dev/zero never ends.
// The open itself does not wait, and the type is checked again on what it gave.
// A file larger than largestfile ends the program through the fatal path.
FILE* openregular(const char* file) {
  struct stat sb;
  if (stat(file, &sb) != 0 || !S_ISREG(sb.st_mode)) return nullptr;
  int fd = open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  FILE* f = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    close(fd);
    return nullptr;
  }
  if (sb.st_size > largestfile) {
    std::fclose(f);
    fatalf("The .MSG file \"%s\" is larger than %lld bytes", file, static_cast<long long>(largestfile));
  }
  return f;
}

}  // namespace

int optbody(FILE* fp, char* dest) {
  int count = 0, escaped = 0, tildestored = 0, c;
  while ((c = std::fgetc(fp)) != EOF && !(c == '}' && !escaped)) {
    if (escaped) {
      // The tilde is dropped only when it was stored; one dropped for want of
      // room must not take a character of the value with it.
      if (isescaped(c) && tildestored) --count;
      escaped = 0;
    } else if (c == '~') {
      escaped = 1;
    }
    if (c == '\r') continue;
    int store = count < valuesize - 1;
    if (store && dest) dest[count] = static_cast<char>(c);
    if (store) ++count;
    if (escaped) tildestored = store;
  }
  if (dest) dest[count] = 0;
  return c == '}' ? 1 : 0;
}

int optnext() {
  if (!optfile) return 0;
  int c;
  while ((c = std::fgetc(optfile)) != EOF && iswhite(c)) {
  }
  if (c == EOF) return 0;
  char run[namesize + 1];
  int len = 0;
  if (!readname(c, run, &len)) return 0;
  if (len == namesize) {
    run[namesize - 1] = 0;
    fatalf("Option name \"%s...\" is too long in %s", run, "the .MSG file");
  }
  copyz(optname, run, sizeof optname);
  if (!optbody(optfile, valuebuf))
    fatalf("After \"%s {\", we can't find a normal \"}\" in %s", optname, "the .MSG file");
  return 1;
}

char* optvalue(const char* file, const char* name) {
  if (!valuebuf) valuebuf = static_cast<char*>(memget(valuesize));
  optfile = openregular(file);
  if (!optfile) return nullptr;
  char* found = nullptr;
  while (!found && optnext())
    if (samestr(optname, name)) found = lastword(valuebuf);
  std::fclose(optfile);
  optfile = nullptr;
  return found;
}
