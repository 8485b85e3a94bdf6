#pragma once
// Unformatted sequential files: per record its length in ASCII digits, a
// comma (a blank is accepted too), the record bytes and CR LF; a Ctrl-Z may
// end the file. Read and written a record at a time, in bounded memory.
#include <string>

#include "tools/rfutil/files.h"

// Reads the records of a sequential file one by one.
class SeqReader {
 public:
  explicit SeqReader(InputFile& in) : file(in) {}
  // The next record into rec; false at the end. Throws Failure naming the
  // file and the record number of a malformed record.
  bool next(std::string& rec);
  // Records read so far.
  size_t count() const { return n; }
  // Bytes of the file read so far.
  unsigned long long consumed() const { return done; }

 private:
  // At least want bytes buffered from at (fewer only at the end of the file).
  size_t have(size_t want);
  [[noreturn]] void malformed(const std::string& what) const;
  InputFile& file;
  std::string buf;
  size_t at = 0;
  size_t n = 0;
  unsigned long long done = 0;
  bool ended = false;
};

// Writes records in the sequential form.
class SeqWriter {
 public:
  explicit SeqWriter(OutputFile& out) : file(out) {}
  void put(const char* rec, size_t len);
  // Writes the end-of-file mark.
  void finish();

 private:
  OutputFile& file;
};

// The end-of-file mark written after the last record.
constexpr char seqend = 0x1A;
