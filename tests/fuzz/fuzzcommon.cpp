// Working directory, headless display and the recoverable fatal path of the
// fuzz targets.
#include "tests/fuzz/fuzzcommon.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <time.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fatalbox/fatalbox.h"
#include "platform/headless.h"
#include "screen/cells.h"
#include "support/fatal.h"

// The C library's list of open streams (glibc), linked through _chain.
extern "C" struct _IO_FILE_plus* _IO_list_all;

namespace fuzzing {
namespace {

std::string dir;

// The fatal path's last hook: leave the path by exception instead of exiting.
void throwfatal(const char*) { throw FatalExit{}; }

// A temporary directory under TMPDIR (or /tmp).
std::string maketemp() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/rodazir-fuzz-XXXXXX";
  std::string buf = pattern;
  if (!mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return buf;
}

}  // namespace

// Enters a fresh directory and starts the headless display once.
void setup() {
  if (!dir.empty()) return;
  dir = maketemp();
  if (chdir(dir.c_str()) != 0) std::abort();
  usefatalbox();
  platform::startheadless();
  scrinit();
  loghook = throwfatal;
}

const std::string& workdir() { return dir; }

// Runs fn, coming back from a fatal error with the fatal state cleared.
int guarded(void (*fn)(void*), void* arg) {
  try {
    fn(arg);
    return 1;
  } catch (const FatalExit&) {
    fatalcount = 0;
    unlink("RODODI.OUT");
    return 0;
  }
}

// Writes a file of the given bytes into the working directory.
std::string writefile(const char* name, const uint8_t* data, size_t size) {
  std::string path = dir + "/" + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  close(fd);
  return path;
}

// The file a descriptor refers to, "" when it cannot be told.
std::string fdpath(int fd) {
  char target[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return "";
  target[n] = 0;
  return target;
}

// Closes the streams open on path (found on the C library's list of open
// streams), then any descriptor still open on it.
void closeleaked(const std::string& path) {
  std::vector<FILE*> streams;
  for (FILE* f = reinterpret_cast<FILE*>(_IO_list_all); f; f = f->_chain) {
    int fd = fileno(f);
    if (fd > 2 && fdpath(fd) == path) streams.push_back(f);
  }
  for (FILE* f : streams) std::fclose(f);
  DIR* d = opendir("/proc/self/fd");
  if (!d) return;
  int self = dirfd(d);
  while (dirent* e = readdir(d)) {
    int fd = std::atoi(e->d_name);
    if (fd > 2 && fd != self && fdpath(fd) == path) close(fd);
  }
  closedir(d);
}

}  // namespace fuzzing

// The program's waits (the explode steps of a window, the pause after a
// report) are timing only: here they return at once, so that an input that
// draws the error box costs microseconds, not the box's 10 ms steps.
extern "C" int nanosleep(const struct timespec*, struct timespec* rem) {
  if (rem) rem->tv_sec = 0, rem->tv_nsec = 0;
  return 0;
}
