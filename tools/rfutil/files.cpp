// Whole-file reading and writing for rfutil.
#include "tools/rfutil/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/rfutil/failure.h"

namespace {

// Writes all bytes to fd; 0 on failure.
int writeall(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  return 1;
}

// "path: cannot write: reason".
[[noreturn]] void cannotwrite(const std::string& path, int err) {
  throw Failure(path + ": cannot write: " + std::strerror(err));
}

}  // namespace

// Reads a whole file.
std::string readwhole(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Failure(path + ": cannot read: " + std::strerror(errno));
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) throw Failure(path + ": cannot read");
  return bytes;
}

// Replaces a file with bytes through a temporary file beside it.
void writewhole(const std::string& path, const std::string& bytes) {
  struct stat sb;
  if (stat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode)) {
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) cannotwrite(path, errno);
    int ok = writeall(fd, bytes);
    int err = errno;
    close(fd);
    if (!ok) cannotwrite(path, err);
    return;
  }
  std::string tmp = path + ".tmpXXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) cannotwrite(path, errno);
  int ok = writeall(fd, bytes) && fsync(fd) == 0;
  int err = errno;
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // as a file created the usual way
  close(fd);
  if (!ok || rename(name.data(), path.c_str()) != 0) {
    if (ok) err = errno;
    unlink(name.data());
    cannotwrite(path, err);
  }
}
