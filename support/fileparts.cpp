// Splitting a DOS path into drive, directory, name and extension.
#include <cstring>

#include "support/devices.h"
#include "support/text.h"

namespace {
constexpr int maxpath = 80, maxdir = 65, maxname = 8, maxext = 4;

// The four parts of a path, each terminated.
struct PathParts {
  char drive[3] = "";
  char dir[maxdir + 1] = "";
  char name[maxname + 1] = "";
  char ext[maxext + 1] = "";
};

// 1 for the path separators \ and /.
int issep(char c) { return c == '\\' || c == '/'; }

// Copies at most max characters of the range [from, to) into dest.
void takerange(char* dest, const char* from, const char* to, int max) {
  int n = 0;
  for (; from < to && n < max; ++from) dest[n++] = *from;
  dest[n] = 0;
}

// 1 when [from, to) is exactly "." or "..".
int isdotdir(const char* from, const char* to) {
  long n = to - from;
  return (n == 1 && from[0] == '.') || (n == 2 && from[0] == '.' && from[1] == '.');
}

// Splits path by the DOS rules: leading spaces skipped, at most 80
// characters, scanned from the end for the extension and the name.
PathParts splitpath(const char* path) {
  PathParts p;
  char text[maxpath + 1];
  copyz(text, skipblanks(path), sizeof text);
  const char* start = text;
  const char* end = text + std::strlen(text);
  if (text[0] && text[1] == ':') {
    takerange(p.drive, text, text + 2, 2);
    start = text + 2;
  }
  const char* namestart = end;  // the final component begins after the last separator
  while (namestart > start && !issep(namestart[-1])) --namestart;
  if (isdotdir(namestart, end)) {
    takerange(p.dir, start, end, maxdir);
    return p;
  }
  const char* dot = end;
  while (dot > namestart && dot[-1] != '.') --dot;
  const char* nameend = end;
  if (dot > namestart) {
    nameend = dot - 1;
    takerange(p.ext, nameend, end, maxext);
  }
  takerange(p.name, namestart, nameend, maxname);
  takerange(p.dir, start, namestart, maxdir);
  return p;
}
}  // namespace

// One part of path (0 drive and directory, 1 name and extension, 2 name,
// 3 extension without its dot, 4 drive), zero-filled to size.
char* fileparts(int16_t part, const char* path, char* dest, uint16_t size) {
  PathParts p = splitpath(path);
  switch (part) {
    case 0: copypad(dest, p.drive, size); appendpad(dest, p.dir, size); break;
    case 1: copypad(dest, p.name, size); appendpad(dest, p.name[0] ? p.ext : "", size); break;
    case 2: copypad(dest, p.name, size); break;
    case 3: copypad(dest, p.ext[0] ? p.ext + 1 : "", size); break;
    case 4: copypad(dest, p.drive, size); break;
    default: break;
  }
  return dest;
}
