#pragma once
// Serving a legacy record file lazily. Open reads only the file's header and
// tables (legacy::Reader); the engine keeps an empty read-only store of its
// own form in memory for the layout (every write gives staccess). A key's order is
// built the first time an operation uses the key, by one pass over the data
// pages that keeps, per record, only the key's sort image (the engine's
// collation code, front coded: legacy_orders.h) and the record's position;
// records are read from the file when an operation returns them. The engine's operations call the lookups
// below in place of their statements, so every operation rule is the same
// for both forms.
//
// Change under the reader: before a positioning operation (at most every
// checkms milliseconds, like the read holds of the engine's own form) the
// file's size and control record counters are compared with those the
// orders were built from; a record whose key no longer matches the image
// its order holds, or that is gone or cut off, makes the check at once. On a
// change the header and tables are read again and the orders are dropped,
// to be built anew at their next use, and the operation runs again on the
// new state; an operation returns a record of one state or a status. When
// the new state cannot be read (truncated, damaged) the status is stio.
#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/engine.h"

namespace recmgr {

// Longest time a change of a legacy file can go unseen by positioning operations.
constexpr int checkms = 20;

// A found entry: its sort image, sequence number, position and record.
struct Found {
  std::string sk;
  int64_t seq = 0;
  uint32_t id = 0;
  std::vector<uint8_t> rec;
};

// Opens the legacy file at path into f (form, version, layout). Returns stok,
// or the Open status with a one-line reason in why: stnotours for a form that
// cannot be served, stio for a damaged file, and the reader's other statuses.
int legacyopen(const char* path, OpenFile& f, std::string& why);

// Stat (15) on a legacy file. With wantcounts its unique value counts come
// from the key orders already built, the record count for keys without
// duplicates or a null rule, and for the other keys one pass over the data
// pages that keeps a digest of each key image (no order is built), made once
// per state of the file; without, they are 0 and no data page is read.
int legacystatcall(OpenFile& f, Call& c, int wantcounts);

// The entry a lookup statement (sqequal ... sqlast) would find on key k
// for image sk and sequence seq, with its record; *found = 0 when none.
int legacylookup(OpenFile& f, StmtId kind, int k, const std::string& sk, int64_t seq, Found& out,
                 int* found);

// The record at position id; stbadaddr when none lies there.
int legacydirect(OpenFile& f, uint32_t id, std::vector<uint8_t>& rec);

// The place (image, sequence) of the record at id with record bytes rec in
// key k's order; *found = 0 when the key's null rule leaves it out.
int legacyplace(OpenFile& f, int k, uint32_t id, const uint8_t* rec, std::string& sk,
                int64_t& seq, int* found);

// The record a Step statement (sqstepfirst ... sqstepprev) would find from
// position from; *found = 0 at an end.
int legacystep(OpenFile& f, StmtId kind, uint32_t from, Found& out, int* found);

}  // namespace recmgr
