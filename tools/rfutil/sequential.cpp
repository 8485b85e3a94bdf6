// Reading and writing unformatted sequential files.
#include "tools/rfutil/sequential.h"

#include "tools/rfutil/failure.h"

namespace {

constexpr size_t maxrecord = 65535;

// "FILE: record N: what".
[[noreturn]] void malformed(const std::string& file, size_t n, const std::string& what) {
  throw Failure(file + ": record " + std::to_string(n) + ": " + what);
}

}  // namespace

// Splits a sequential file into its records, using the length prefixes only.
std::vector<std::string> readsequential(const std::string& bytes, const std::string& filename) {
  std::vector<std::string> records;
  size_t at = 0;
  while (at < bytes.size() && bytes[at] != seqend) {
    size_t n = records.size() + 1;
    size_t len = 0, digits = 0;
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at, ++digits) {
      len = len * 10 + static_cast<size_t>(bytes[at] - '0');
      if (len > maxrecord) malformed(filename, n, "record length above 65535");
    }
    if (digits == 0) malformed(filename, n, "a record length in digits expected");
    if (at >= bytes.size() || (bytes[at] != ',' && bytes[at] != ' '))
      malformed(filename, n, "a comma expected after the record length");
    ++at;
    if (bytes.size() - at < len) malformed(filename, n, "the file ends inside the record");
    std::string record = bytes.substr(at, len);
    at += len;
    if (bytes.compare(at, 2, "\r\n") != 0) malformed(filename, n, "CR LF expected after the record");
    at += 2;
    records.push_back(std::move(record));
  }
  return records;
}

// Length, comma, bytes, CR LF.
std::string seqrecord(const std::string& record) {
  return std::to_string(record.size()) + "," + record + "\r\n";
}
