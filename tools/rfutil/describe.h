#pragma once
// Description files: keyword=value elements in the record manager's standard
// order, read into the Create buffer of the file they describe.
#include <cstdint>
#include <string>
#include <vector>

struct Description {
  std::vector<uint8_t> layout;  // Create buffer: file header, key segments, ACS block
  int replace = 0;              // replace=y: an existing file is replaced (default: refused)
};

// Reads the description text; throws Failure naming where (file and line).
Description describe(const std::string& text, const std::string& filename);

// The name of a key type code in description files ("unsigned binary"),
// null for a code they have no name for.
const char* keytypeword(int code);
