// The record manager opening any bytes as a record file, then a fixed run of
// reading operations on every key. Whatever the bytes, each call answers
// with a status, and reading never changes the file.
#include <cstring>
#include <string>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"
#include "tests/fuzz/fuzzcommon.h"

namespace {

constexpr int databytes = 8192;
constexpr int keybytes = 255;

struct Session {
  uint8_t pos[recmgr::posblocksize] = {};
  uint8_t data[databytes] = {};
  uint8_t key[keybytes] = {};
};

// One call with the whole data buffer offered; traps on a status outside 0..99.
int issue(Session& s, int op, int keynum) {
  uint16_t len = databytes;
  int st = recmgr::call(op, s.pos, s.data, &len, s.key, keybytes, keynum);
  if (st < 0 || st > 99) __builtin_trap();
  if (st == 0 && len > databytes) __builtin_trap();
  return st;
}

// Walks key k forwards and backwards, then finds the last record by its key
// and by its position.
void walkkey(Session& s, int k) {
  if (issue(s, recmgr::opgetfirst, k) != 0) return;
  for (int i = 0; i < 6 && issue(s, recmgr::opgetnext, k) == 0; i++) {
  }
  issue(s, recmgr::opgetlast, k);
  for (int i = 0; i < 3 && issue(s, recmgr::opgetprev, k) == 0; i++) {
  }
  issue(s, recmgr::opgetequal, k);
  issue(s, recmgr::opgetgreater, k);
  issue(s, recmgr::opgetle, k);
  issue(s, recmgr::opgetfirst + recmgr::keyonlybias, k);
  if (issue(s, recmgr::opgetpos, k) == 0) issue(s, recmgr::opgetdirect, k);
}

// Steps through the records in physical order, both ways.
void steps(Session& s) {
  if (issue(s, recmgr::opstepfirst, 0) != 0) return;
  for (int i = 0; i < 6 && issue(s, recmgr::opstepnext, 0) == 0; i++) {
  }
  issue(s, recmgr::opsteplast, 0);
  issue(s, recmgr::opstepprev, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::setup();
  std::string path = fuzzing::writefile("fuzz.dat", data, size);
  Session s;
  std::memcpy(s.key, path.c_str(), path.size() + 1);
  if (issue(s, recmgr::opopen, 0) != 0) return 0;
  int nkeys = 0;
  if (issue(s, recmgr::opstat, 0) == 0) nkeys = s.data[4] | (s.data[5] << 8);
  for (int k = 0; k < nkeys && k < 4; k++) walkkey(s, k);
  issue(s, recmgr::opgetfirst, nkeys);  // one past the last key: status 6
  steps(s);
  if (issue(s, recmgr::opclose, 0) != 0) __builtin_trap();
  std::string after = testcommon::readfile(path);
  if (after.size() != size || std::memcmp(after.data(), data, size) != 0) __builtin_trap();
  return 0;
}
