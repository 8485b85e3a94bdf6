// The error log file "RODODI.OUT", written in DOS text form.
#include "support/fatal_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/textstream.h"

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

// Writes text to the log as it stands.
void logwrite(FILE* log, const char* text) { std::fputs(text, log); }
