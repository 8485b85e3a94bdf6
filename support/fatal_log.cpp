// The error log file "RODODI.OUT", written in DOS text form.
#include "support/fatal_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <new>

#include "platform/textstream.h"
#include "support/datetime.h"
#include "termtext/visible.h"

// Opens the error log for appending in text mode (the DOS stream writes each
// line feed as CR LF). A symbolic link is not followed (one planted in a
// folder others can write would send the entry into any file), and only a
// regular file is written: a FIFO or a device is refused without waiting for
// a reader.
FILE* logopen() {
  int fd = open(logfilename, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                0666);
  if (fd < 0) return nullptr;
  struct stat sb;
  if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, O_APPEND);
  return platform::fdstream(fd, "a", true, 0);
}

namespace {
// Writes an entry that could not be logged to standard error; stamp is given
// without its line end.
void logfailed(const char* stamp, const char* message) {
  std::fprintf(stderr, "rodazir: %s cannot be written; the entry:\n%s", logfilename, stamp);
  try {
    std::fprintf(stderr, "%s\n", termtext::visible(message).c_str());
  } catch (const std::bad_alloc&) {
    char plain[1024];
    size_t n = 0;
    for (; message[n] && n + 1 < sizeof plain; n++) {
      unsigned char c = static_cast<unsigned char>(message[n]);
      plain[n] = c < 0x20 || c >= 0x7F ? '?' : message[n];
    }
    plain[n] = 0;
    std::fprintf(stderr, "%s\n", plain);
  }
  std::fflush(stderr);
}
}  // namespace

bool logfatal(const char* message) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "\n%s %s ", datestamp(today()), timetext(now()));
  FILE* log = logopen();
  if (!log) {
    logfailed(stamp + 1, message);
    return false;
  }
  std::fputs(stamp, log);
  std::fputs(message, log);
  std::fputs("\n", log);
  std::fclose(log);
  return true;
}
