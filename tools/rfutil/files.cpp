// Reading and writing plain files for rfutil.
#include "tools/rfutil/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "tools/rfutil/failure.h"

namespace {

constexpr size_t chunk = 1 << 20;  // bytes written at a time

// The folder part of a path ("." for a bare name).
std::string folderof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "path: cannot what: reason" (or the missing folder).
[[noreturn]] void cannot(const std::string& path, const char* what, int err) {
  std::string folder = err == ENOENT ? missingfolder(path) : "";
  throw Failure(path + ": cannot " + what + ": " + (folder.empty() ? std::strerror(err) : folder));
}

// Writes all n bytes to fd; 0 with errno set on failure.
int writeall(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return 0;
    if (w == 0) {
      errno = EIO;
      return 0;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 1;
}

// A name beside path that nothing has: path.rfutil-XXXXXX.
std::string freshname(const std::string& path) {
  static std::mt19937 gen{std::random_device{}()};
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = path + ".rfutil-";
  for (int i = 0; i < 6; i++) name += letters[gen() % (sizeof letters - 1)];
  return name;
}

// The mode a new file gets: 0666 less the umask.
mode_t newmode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string missingfolder(const std::string& path) {
  std::string folder = folderof(path);
  struct stat sb;
  if (stat(folder.c_str(), &sb) == 0) return "";
  return "directory \"" + folder + "\" does not exist";
}

bool samefile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void refuseself(const std::string& input, const std::string& output) {
  if (output != "-" && samefile(input, output))
    throw Failure(output + " is " + input + " itself; give another name to write to");
}

std::string readwhole(const std::string& path) {
  InputFile in(path);
  std::string bytes;
  std::vector<char> buf(65536);
  size_t n;
  while ((n = in.read(buf.data(), buf.size())) > 0) bytes.append(buf.data(), n);
  return bytes;
}

// Opens the file for reading.
InputFile::InputFile(const std::string& p) : path(p) {
  if (path == "-") {
    fd = 0;
    return;
  }
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) cannot(path, "read", errno);
  struct stat sb;
  if (fstat(fd, &sb) != 0) return;
  if (S_ISREG(sb.st_mode)) bytes = sb.st_size;
  if (S_ISDIR(sb.st_mode)) {
    close(fd);
    fd = -1;
    cannot(path, "read", EISDIR);
  }
}

InputFile::~InputFile() {
  if (fd > 0) close(fd);
}

size_t InputFile::read(char* buf, size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, buf, n);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno != EINTR) cannot(path, "read", errno);
  }
}

// Chooses how the path is written and opens what will be written.
OutputFile::OutputFile(const std::string& p) : path(p) {
  buf.reserve(chunk);
  if (path == "-") {
    fd = 1;
    direct = 1;
    tostdout = true;
    return;
  }
  struct stat sb;
  if (lstat(path.c_str(), &sb) == 0) {
    if (S_ISDIR(sb.st_mode)) cannot(path, "write", EISDIR);
    if (!S_ISREG(sb.st_mode)) {
      // A link, device or FIFO: written where it leads, never replaced.
      fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) cannot(path, "write", errno);
      direct = 1;
      struct stat out, here;
      tostdout = fstat(1, &out) == 0 && fstat(fd, &here) == 0 && out.st_dev == here.st_dev &&
                 out.st_ino == here.st_ino;
      return;
    }
    oldexists = 1;
    mode = sb.st_mode & 07777;
    uid = sb.st_uid;
    gid = sb.st_gid;
  } else if (errno != ENOENT) {
    cannot(path, "write", errno);
  } else {
    mode = newmode();
  }
  // An unnamed file in the folder where the file system allows it (nothing
  // is left behind by a killed run), else a fresh name made with O_EXCL.
  fd = open(folderof(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    linked = 1;
    return;
  }
  if (errno == ENOENT || errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT)
    cannot(path, "write", errno);
  for (int tries = 0; fd < 0 && tries < 100; tries++) {
    tempname = freshname(path);
    fd = open(tempname.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) cannot(path, "write", errno);
  }
  if (fd < 0) cannot(path, "write", EEXIST);
}

// Drops an uncommitted temporary file.
OutputFile::~OutputFile() {
  if (fd > 1) close(fd);
  if (!tempname.empty()) unlink(tempname.c_str());
}

void OutputFile::flush() {
  if (buf.empty()) return;
  if (!writeall(fd, buf.data(), buf.size())) cannot(path, "write", errno);
  buf.clear();
}

void OutputFile::write(const char* data, size_t n) {
  if (buf.size() + n > chunk) flush();
  if (n >= chunk) {
    if (!writeall(fd, data, n)) cannot(path, "write", errno);
    return;
  }
  buf.append(data, n);
}

void OutputFile::commit() {
  flush();
  if (direct) {
    // A regular file reached through a link is flushed to disk too.
    struct stat sb;
    if (fd != 1 && fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && fsync(fd) != 0)
      cannot(path, "write", errno);
    if (fd > 1 && close(fd) != 0) {
      fd = -1;
      cannot(path, "write", errno);
    }
    fd = -1;
    return;
  }
  if (fsync(fd) != 0) cannot(path, "write", errno);
  if (oldexists && geteuid() == 0) (void)!fchown(fd, uid, gid);
  if (fchmod(fd, mode) != 0) cannot(path, "write", errno);
  if (linked) {
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tempname.empty() && tries < 100; tries++) {
      std::string name = freshname(path);
      if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) tempname = name;
      else if (errno != EEXIST) cannot(path, "write", errno);
    }
    if (tempname.empty()) cannot(path, "write", EEXIST);
  }
  int err = close(fd) == 0 ? 0 : errno;
  fd = -1;
  if (err) cannot(path, "write", err);
  if (rename(tempname.c_str(), path.c_str()) != 0) cannot(path, "write", errno);
  tempname.clear();
  int dir = open(folderof(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

void writewhole(const std::string& path, const std::string& bytes) {
  OutputFile out(path);
  out.write(bytes);
  out.commit();
}
