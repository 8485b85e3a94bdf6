#pragma once
// Whole-file reading and writing of plain (non record) files.
#include <string>

// The bytes of a file; throws Failure naming it when it cannot be read.
std::string readwhole(const std::string& path);
// Replaces the file with bytes: written beside it and renamed into place, so
// that a failure leaves the old file; a device or pipe is written directly.
void writewhole(const std::string& path, const std::string& bytes);
