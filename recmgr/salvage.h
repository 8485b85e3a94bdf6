#pragma once
// Reading what is left of a damaged record file of the engine's own form:
// every record SQLite can still read, in the order of its identity, without
// the layout (each record carries its own length) and without the checks
// that refuse a cut file. For rfutil recover.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace recmgr {

struct Salvage {
  uint64_t saved = 0;      // records passed to the caller
  uint64_t failures = 0;   // reads that failed and were stepped past
  int64_t expected = -1;   // the record count the layout holds, -1 when unreadable
};

// Reads path's records by identity, passing each to put (data, length); put
// returns false to stop. A read that fails moves on to the next identity, up
// to a bound of identities past the last one read. Returns 0, or the status
// when path cannot be read as a file of the engine's own form at all
// (stnotours, stnofile ...). The SQLite connection is read-only.
int salvage(const char* path, const std::function<bool(const uint8_t*, size_t)>& put, Salvage& result);

}  // namespace recmgr
