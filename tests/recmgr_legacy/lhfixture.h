#pragma once
// Shared pieces of the tests of legacy files served through the engine: a
// generated legacy file and the same records in the engine's own form, the
// conversion of an own-form file into a legacy plan, and position decoding.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/tempdir.h"
#include "tests/legacy/gen.h"
#include "tests/recmgr/rmfixture.h"

namespace lhtest {

// The Create buffer of the plan's layout (with its ACS block when it has one).
std::string createbuffer(const legacygen::Plan& s);

// Indices of the plan's records that are not deleted, in insertion order.
std::vector<size_t> liverecords(const legacygen::Plan& s);

// A legacy file written from a plan, and an own-form file with the same
// layout holding the same live records inserted in insertion order.
struct Pair {
  legacygen::Plan plan;
  legacygen::Output out;
  std::string legacypath, ourpath;
};

// Writes both files of the plan into dir (names stem.dat and stem.rz).
Pair makepair(const testcommon::TempDir& dir, const std::string& stem, const legacygen::Plan& s);

// The position value of the 4 bytes Get Position returns.
uint32_t decodeposition(const uint8_t* p);

// A legacy plan that holds an own-form file's layout (from its Stat result)
// and its records in physical order; form 5 (pre-6) or 6 (6.x). With each,
// the records are passed to it in that order instead of kept in the plan.
legacygen::Plan planfromfile(const std::string& path, int form,
                             const std::function<void(const std::string&)>& each = {});

// Writes bytes to path (replacing it).
void writefile(const std::string& path, const std::string& bytes);

}  // namespace lhtest
