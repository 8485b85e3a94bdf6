#pragma once
// Row-level helpers of the write operations: counters, index entries,
// record reads and autoincrement values.
#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/engine.h"

namespace recmgr {

// A record's place in one key's index: absent for a null key.
struct Entry {
  int present = 0;
  std::string sk;
};

// The index entries a record has, one per key.
std::vector<Entry> recentries(const FileDef& def, const uint8_t* rec);

// Reads the record count and the next sequence number.
int getcounts(Store& s, int64_t* nrecs, int64_t* nextseq);

// Stores the record count and the next sequence number.
int setcounts(Store& s, int64_t nrecs, int64_t nextseq);

// Writes the counts held in memory (Store::held) to rmfile; a status.
int writeheldcounts(Store& s);

// Adjusts the unique value count of key k by delta.
int adduniq(Store& s, int k, int64_t delta);

// Sets *found to 1 when key k has an entry with that image.
int haskey(Store& s, int k, const std::string& sk, int* found);

// Adds an entry, counting a new unique value. For a key without duplicates
// the caller has found sk absent (checkunique), so the value is new.
int addentry(Store& s, int k, const std::string& sk, int64_t seq, uint32_t id);

// Removes a record's entry from key k, counting a unique value that is gone.
int dropentry(Store& s, int k, const std::string& sk, uint32_t id);

// Reads a record by position; stbadpos when it is gone.
int readrecord(Store& s, uint32_t id, std::vector<uint8_t>& rec);

// Fills the autoincrement segments of the record that hold 0.
int fillautoinc(Store& s, std::vector<uint8_t>& rec);

}  // namespace recmgr
