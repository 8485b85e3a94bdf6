#pragma once
// Running rfutil as a real process in a test directory, and the record and
// sequential-file bytes the tests compare against.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"

// Runs rfutil with args in dir.
testcommon::ProcessResult rfutil(const std::vector<std::string>& args, const std::string& dir);

// A 40-byte record: name zero-filled to 26 bytes, a 16-bit little-endian
// number, then tail filled to 12 bytes with '#'.
std::string record40(const std::string& name, int16_t number, const std::string& tail);

// The sequential form of records: length, comma, bytes, CR LF each; Ctrl-Z.
std::string seqof(const std::vector<std::string>& records);

// Every entry of dir with its mode, modification time and bytes.
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
  return testcommon::snapshot(dir, testcommon::Keep::modeandtime);
}

// The description of the 40-byte test file: key 0 the name (unique string),
// key 1 the number (integer with duplicates, modifiable).
extern const char* const desc40;

// A description that create must refuse, and part of the message it gives:
// the rows of the DescRefusal tests (refusal_test.cpp), instantiated there
// and in desctable_test.cpp.
struct DescCase {
  const char* what;
  std::string desc;
  const char* message;  // part of the message on standard error
};

class DescRefusal : public ::testing::TestWithParam<DescCase> {};
