#pragma once
// Plain (non record) files: read in chunks, and written the careful way.
//
// An output path is looked at with lstat, not stat:
//   - a regular file or a new name is written to a temporary file in the same
//     directory, flushed to disk, given the old file's mode (a new one the
//     mode the umask allows) and renamed over the name at commit(), so that a
//     failure or a killed run leaves the old file or the whole new one;
//   - a symbolic link, a device, a FIFO or anything else is opened (following
//     a link) and written directly, never renamed over;
//   - "-" is standard output.
// Every failure throws Failure naming the file and the cause.
#include <sys/types.h>

#include <cstddef>
#include <string>

// The bytes of a whole (small) file; "-" is standard input.
std::string readwhole(const std::string& path);

// "directory "new" does not exist" when the folder of path is missing, else "".
std::string missingfolder(const std::string& path);

// True when both names lead to the same existing file.
bool samefile(const std::string& a, const std::string& b);

// Refuses an output that is the input file itself (it would be replaced).
void refuseself(const std::string& input, const std::string& output);

// A file read in chunks; "-" is standard input.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads up to n bytes into buf; 0 at the end of the file.
  size_t read(char* buf, size_t n);
  // The file's size when it is a regular file, else -1.
  off_t size() const { return bytes; }
  const std::string& name() const { return path; }

 private:
  std::string path;
  int fd = -1;
  off_t bytes = -1;
};

// An output file written through a buffer and made final by commit().
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // without commit(): the temporary file is dropped
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Adds bytes to the buffer, writing it out when full.
  void write(const char* data, size_t n);
  void write(const std::string& s) { write(s.data(), s.size()); }
  // Flushes, syncs and renames into place (or, written directly, flushes).
  void commit();
  // True when the bytes go where standard output goes ("-", or a link to
  // it): messages for the user must then go to standard error.
  bool onstdout() const { return tostdout; }

 private:
  // Writes the buffered bytes.
  void flush();
  bool tostdout = false;
  std::string path;
  std::string tempname;  // the temporary file's name once it has one
  int fd = -1;
  int direct = 0;        // written in place (stdout, link, device, FIFO)
  int linked = 0;        // an unnamed temporary file (O_TMPFILE)
  int oldexists = 0;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string buf;
};

// Writes the bytes to path as OutputFile does.
void writewhole(const std::string& path, const std::string& bytes);
