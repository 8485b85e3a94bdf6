#pragma once
// Unformatted sequential files: per record its length in ASCII digits, a
// comma (a blank is accepted too), the record bytes and CR LF; a Ctrl-Z may
// end the file.
#include <string>
#include <vector>

// Splits the bytes of a sequential file into records; throws Failure naming
// the file and the record number of a malformed record.
std::vector<std::string> readsequential(const std::string& bytes, const std::string& filename);

// One record in the sequential form.
std::string seqrecord(const std::string& record);

// The end-of-file mark written after the last record.
constexpr char seqend = 0x1A;
