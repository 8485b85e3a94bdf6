#pragma once
// Shared pieces of the legacy reader tests: sample layouts and records, and
// the check that a read file gives back what the writer put in.
#include <gtest/gtest.h>

#include <string>

#include "recmgr/legacy/legacy.h"
#include "tests/legacy/gen.h"

namespace legacytest {

// A record of the sample layout: 4-byte id, 6-byte group code, 4-byte city, 2-byte score
// (16 fixed bytes), then a variable tail of tail bytes.
std::string samplerecord(uint32_t id, const std::string& group, const std::string& city, int16_t score,
                         size_t tail);

// The sample keys: 0 id (unsigned, unique), 1 group+score (string dup, segmented),
// 2 city (string dup, case-insensitive or ACS as asked, null when blank).
std::vector<legacygen::Key> samplekeys(bool acs, bool nocase);

// A plan with n sample records (every fourth deleted, slots shuffled).
legacygen::Plan sampleplan(int form, uint16_t ps, bool variable, size_t n);

// Reads bytes through a file on disk; returns the status.
int readbytes(const std::string& bytes, legacy::File& f, std::string& why);

// Checks records, positions and duplicate ranks against what was written.
void expectsame(const legacygen::Plan& s, const legacygen::Output& o, const legacy::File& f);

}  // namespace legacytest
