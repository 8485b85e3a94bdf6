// The reader of the legacy record-file forms over any bytes: a status, and
// on success a file whose records and key orders can all be walked.
#include <cstring>
#include <string>

#include "recmgr/legacy/legacy.h"

namespace {

// Every record lies inside the bytes read; every key order names each record once.
void walk(const legacy::File& f) {
  for (size_t i = 0; i < f.records.size(); i++) {
    const legacy::Record& r = f.records[i];
    if (size_t(r.start) + r.len > f.bytes.size()) __builtin_trap();
    const uint8_t* p = legacy::recdata(f, i);
    volatile uint8_t sum = 0;
    for (uint32_t j = 0; j < r.len; j++) sum = uint8_t(sum + p[j]);
  }
  for (size_t k = 0; k < f.keys.size(); k++) {
    std::vector<uint32_t> order = legacy::keyorder(f, int(k));
    if (order.size() != f.records.size()) __builtin_trap();
    std::vector<uint8_t> seen(f.records.size());
    for (uint32_t i : order) {
      if (i >= seen.size() || seen[i]) __builtin_trap();
      seen[i] = 1;
      legacy::rank(f, i, int(k));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  legacy::format(data, size);
  legacy::File f;
  std::string why;
  int st = legacy::readimage(data, size, f, why);
  if (st == 0) walk(f);
  else if (why.empty()) __builtin_trap();
  return 0;
}
