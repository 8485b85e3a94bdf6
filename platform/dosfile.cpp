// DOS-style streams: text files with CR LF line ends, and the printer "PRN".
#include "platform/dosfile.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/printer.h"
#include "platform/textstream.h"

namespace {

// open(2) flags of an fopen mode, or -1 for a mode that is not one.
int openflags(const char* mode) {
  bool plus = strchr(mode, '+') != nullptr;
  int flags = O_CLOEXEC;
  switch (mode[0]) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return -1;
  }
  if (strchr(mode, 'x')) flags |= O_EXCL;
  return flags;
}

}  // namespace

// 1 for "PRN" or "PRN:" in any case.
int isprinter(const char* name) {
  if (!name) return 0;
  size_t n = strlen(name);
  if (n == 4 && name[3] == ':') n = 3;
  return n == 3 && strncasecmp(name, "PRN", 3) == 0 ? 1 : 0;
}

// fopen with DOS text mode and the printer device.
FILE* dosfopen(const char* name, const char* mode) {
  if (!name || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  if (isprinter(name)) return printeropen(mode);
  if (strchr(mode, 'b')) return fopen(name, mode);
  int flags = openflags(mode);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  // The open never waits: a FIFO without a reader (one put in place after
  // the callers' checks) fails (ENXIO) instead of blocking; once open, the
  // stream blocks as usual.
  int fd = open(name, flags | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string base(1, mode[0]);
  if (strchr(mode, '+')) base += '+';
  return platform::fdstream(fd, base.c_str(), true, 0);
}
