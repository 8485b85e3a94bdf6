// Reading and writing plain files for rfutil.
#include "tools/rfutil/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "safefile/safefile.h"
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

std::string readwhole(const std::string& path, size_t limit) {
  std::string bytes;
  if (path != "-") {
    int err = safefile::readbounded(path, limit, bytes);
    if (err == EFBIG)
      throw Failure(path + ": cannot read: larger than " + std::to_string(limit) + " bytes, more than it can hold");
    if (err == ENXIO) throw Failure(path + ": cannot read: it is not a regular file");
    if (err) cannot(path, "read", err);
    return bytes;
  }
  InputFile in(path);
  std::vector<char> buf(65536);
  size_t n;
  while ((n = in.read(buf.data(), buf.size())) > 0) {
    bytes.append(buf.data(), n);
    if (bytes.size() > limit)
      throw Failure("standard input: cannot read: larger than " + std::to_string(limit) + " bytes");
  }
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

// Opens what the path is written to: standard output for "-", else through
// the one careful writer (safefile.h).
OutputFile::OutputFile(const std::string& p) : path(p) {
  buf.reserve(chunk);
  if (path == "-") {
    fd = 1;
    tostdout = true;
    return;
  }
  int err = file.open(path, safefile::Output::waitforreader);  // a pipe's reader may come later
  if (err) cannot(path, "write", err);
  fd = file.fd();
  struct stat out, here;
  tostdout = file.inplace() && fstat(1, &out) == 0 && fstat(fd, &here) == 0 && out.st_dev == here.st_dev &&
             out.st_ino == here.st_ino;
}

// An uncommitted temporary file goes with file.
OutputFile::~OutputFile() = default;

void OutputFile::flush() {
  if (buf.empty()) return;
  int err = safefile::writeall(fd, buf.data(), buf.size());
  if (err) cannot(path, "write", err);
  buf.clear();
}

void OutputFile::write(const char* data, size_t n) {
  if (buf.size() + n > chunk) flush();
  if (n >= chunk) {
    int err = safefile::writeall(fd, data, n);
    if (err) cannot(path, "write", err);
    return;
  }
  buf.append(data, n);
}

void OutputFile::commit() {
  flush();
  if (fd == 1) return;
  int err = file.commit();
  fd = -1;
  if (err) cannot(path, "write", err);
}

void writewhole(const std::string& path, const std::string& bytes) {
  OutputFile out(path);
  out.write(bytes);
  out.commit();
}
