#pragma once
// The file layout of a record file (record length, page size, keys and their
// segments, the alternate collating sequences) and its Create/Stat buffer form.
#include <array>
#include <cstdint>
#include <vector>

namespace recmgr {

// One key segment as stored: offset is 0-based, flags as in the key specification.
struct Segment {
  uint16_t offset = 0;
  uint16_t len = 0;
  uint16_t flags = 0;
  uint8_t type = 0;      // extended type code as given (used with kfext)
  uint8_t nullval = 0;
  uint8_t manualkey = 0;
  uint8_t acsno = 0;     // with kfacs: the ACS (FileDef::acs) this segment sorts through
};

// One key: its segments in order and their summed length.
struct Key {
  std::vector<Segment> segs;
  uint16_t len = 0;
};

// The alternate collating sequence block: 0xAC, 8-byte name, 256-byte table.
using Acs = std::array<uint8_t, 265>;

struct FileDef {
  uint16_t reclen = 0;
  uint16_t pagesize = 0;
  uint16_t fileflags = 0;
  uint8_t dupptrs = 0;      // linked-duplicate pointers reserved (file flag 0x0100)
  uint16_t allocation = 0;  // pages pre-allocated (file flag 0x0004)
  std::vector<Key> keys;
  // The alternate collating sequences, by number: a file of one sequence
  // holds it as number 0; a file whose keys name their own sequences holds
  // each as the number its segments give (6.1 numbered ACSs).
  std::vector<Acs> acs;
};

// Counters that Stat reports beside the layout.
struct FileCounts {
  uint32_t records = 0;
  std::vector<uint32_t> unique;  // unique key values, per key
};

// Type code a segment sorts by (old-style keys: string or unsigned binary).
int segtype(const Segment& s);

// 1 when the key allows duplicate values (taken from its first segment).
int keydups(const Key& k);

// Reads and checks a Create buffer into def; returns a status.
int parsecreate(const uint8_t* buf, int len, FileDef& def);

// Checks a layout (as read from a file or a Create buffer); returns a status.
int checklayout(const FileDef& def);

// Writes the Stat result into buf (capacity *len); sets *len; returns a status.
// version1 is set for key number -1, which also reports the file version.
int encodestat(const FileDef& def, const FileCounts& counts, int version1, uint8_t* buf,
               uint16_t* len);

// Number of segments over all keys.
int segcount(const FileDef& def);

}  // namespace recmgr
