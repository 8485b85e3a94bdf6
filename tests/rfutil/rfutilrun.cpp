// Helpers of the rfutil tests.
#include "tests/rfutil/rfutilrun.h"

#include "tests/common/tempdir.h"

// Positions count from 1: the name takes bytes 1 to 26, the number 27 and 28, and the last 12
// bytes belong to no key. Tests use replace=y to reset a file by creating it again.
const char* const desc40 =
    "record=40 variable=n key=2 page=512 replace=y\n"
    "position=1 length=26 duplicates=n modifiable=n type=string alternate=n segment=n\n"
    "position=27 length=2 duplicates=y modifiable=y type=integer alternate=n segment=n\n";

// Runs rfutil in dir.
testcommon::ProcessResult rfutil(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv{RODAZIR_BIN_DIR "/rfutil"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testcommon::runprocess(argv, dir);
}

// A 40-byte test record.
std::string record40(const std::string& name, int16_t number, const std::string& tail) {
  // Example: 5 becomes the bytes 05 00 and -1 becomes FF FF. Both resize calls also cut, so a long
  // name or tail cannot shift the fields.
  std::string r = name;
  r.resize(26, '\0');
  r += static_cast<char>(number & 0xFF);
  r += static_cast<char>((number >> 8) & 0xFF);
  r += tail;
  r.resize(40, '#');
  return r;
}

// The sequential form of records.
std::string seqof(const std::vector<std::string>& records) {
  std::string s;
  // A 40-byte record takes 45 bytes here.
  for (const std::string& r : records) s += std::to_string(r.size()) + "," + r + "\r\n";
  return s + "\x1a";
}

