#pragma once
// Plain (non record) files: read in chunks, and written the careful way.
//
// An output path is written through safefile::Output (a regular file or a
// new name replaced whole at commit(), a link, device or FIFO in place); "-"
// is standard output.
// Every failure throws Failure naming the file and the cause.
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "safefile/safefile.h"

// The bytes of a whole (small) file of at most limit bytes; "-" is standard
// input. A larger file, a FIFO or a device is refused.
std::string readwhole(const std::string& path, size_t limit);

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
  int fd = -1;
  safefile::Output file;
  std::string buf;
};

// Writes the bytes to path as OutputFile does.
void writewhole(const std::string& path, const std::string& bytes);
