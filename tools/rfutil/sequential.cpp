// Reading and writing unformatted sequential files.
#include "tools/rfutil/sequential.h"

#include <cstring>

#include "tools/rfutil/failure.h"

namespace {

constexpr size_t maxrecord = 65535;
constexpr size_t readsize = 1 << 20;

}  // namespace

// "FILE: record N: what".
void SeqReader::malformed(const std::string& what) const {
  throw Failure(file.name() + ": record " + std::to_string(n + 1) + ": " + what);
}

// Buffers at least want bytes after at unless the file ends first; returns
// the bytes available.
size_t SeqReader::have(size_t want) {
  while (buf.size() - at < want && !ended) {
    if (at > 0) {
      buf.erase(0, at);
      at = 0;
    }
    size_t old = buf.size();
    buf.resize(old + readsize);
    size_t got = file.read(buf.data() + old, readsize);
    buf.resize(old + got);
    if (got == 0) ended = true;
  }
  return buf.size() - at;
}

// Reads one record using its length prefix only.
bool SeqReader::next(std::string& rec) {
  if (have(1) == 0 || buf[at] == seqend) return false;
  size_t len = 0, digits = 0;
  for (;; ++digits) {
    if (have(digits + 1) <= digits) break;
    char c = buf[at + digits];
    if (c < '0' || c > '9') break;
    len = len * 10 + static_cast<size_t>(c - '0');
    if (len > maxrecord) malformed("record length above 65535");
  }
  if (digits == 0) malformed("a record length in digits expected");
  if (have(digits + 1) <= digits || (buf[at + digits] != ',' && buf[at + digits] != ' '))
    malformed("a comma expected after the record length");
  size_t start = digits + 1;
  if (have(start + len) < start + len) malformed("the file ends inside the record");
  if (have(start + len + 2) < start + len + 2 || buf.compare(at + start + len, 2, "\r\n") != 0)
    malformed("CR LF expected after the record");
  rec.assign(buf, at + start, len);
  at += start + len + 2;
  done += start + len + 2;
  ++n;
  return true;
}

// Length, comma, bytes, CR LF.
void SeqWriter::put(const char* rec, size_t len) {
  char head[8];
  size_t h = sizeof head;
  head[--h] = ',';
  size_t v = len;
  do head[--h] = static_cast<char>('0' + v % 10), v /= 10; while (v);
  file.write(head + h, sizeof head - h);
  file.write(rec, len);
  file.write("\r\n", 2);
}

// The end-of-file mark.
void SeqWriter::finish() { file.write(&seqend, 1); }
