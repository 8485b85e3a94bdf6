#pragma once
// Test-only writer of small legacy record files (pre-6 and 6.x), byte for byte
// from the format notes, with enough knobs to produce the cases the reader
// must handle: variable tails, linked duplicates, deleted slots, an ACS page,
// shadow pages and a second page-table group. Files too large to hold are
// written page by page from records read on demand.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace legacygen {

// Records the writer reads one at a time when asked, for files too large to
// hold in memory; it may ask for a record more than once.
struct RecordSource {
  virtual ~RecordSource() = default;
  virtual size_t count() const = 0;
  virtual std::string get(size_t i) const = 0;  // the whole record i
};

struct Seg {
  uint16_t offset = 0;  // 0-based in the record
  uint16_t len = 0;
  uint16_t flags = 0;   // key flags; the segmented bit is set by the writer
  uint8_t type = 0;
  uint8_t nullval = 0;
  uint8_t acs = 0;      // 6.1: the sequence it sorts through (0 the plan's, n moreacs[n - 1])
};

struct Key {
  std::vector<Seg> segs;
};

struct Plan {
  int form = 5;               // 5: pre-6 file, 6: 6.x file
  uint8_t level = 4;          // pre-6 format level (byte 7)
  uint16_t version = 0x0600;  // 6.x version word
  uint16_t ps = 512;
  uint16_t reclen = 16;
  bool variable = false, truncate = false;
  uint16_t extraflags = 0;     // further user file flags (compression, VATs...)
  int reserved = 0;            // spare duplicate pointer pairs per slot
  std::vector<Key> keys;
  std::vector<std::string> records;  // insertion order, whole records
  const RecordSource* source = nullptr;  // when set, the records instead of records
  std::vector<size_t> deleted;       // records deleted afterwards, in deletion order
  std::vector<size_t> slotorder;     // slot of each record (default: its index)
  bool acs = false;
  std::array<uint8_t, 256> acstable{};
  std::string acsname = "UPPER";
  // 6.1: further sequences, each on an ACS page of its own that the key
  // blocks of its segments name (with acs set).
  struct Sequence {
    std::string name;
    std::array<uint8_t, 256> table{};
  };
  std::vector<Sequence> moreacs;
  int fragmax = 40;     // longest tail piece per fragment
  bool emptylast = false;  // every tail ends with a fragment holding only its pointer
  bool second = false;  // 6.x: the second copy of each FCR/PAT pair is current
  bool shadow = false;  // 6.x: stale copies of the first data page and FCR
  int spare = 0;        // 6.x: free logical pages numbered before the used ones
  int extracount = 1;   // 6.x: the FCR page count exceeds the last used page by this
};

struct Output {
  std::string bytes;
  std::vector<uint32_t> pos;     // per record: its position (0 when deleted)
  std::vector<uint32_t> slotat;  // per record: file offset of its slot
  std::vector<std::vector<uint32_t>> rank;  // per record, per key: place in its chain
  uint32_t fcrat = 0;            // file offset of the current FCR
  uint32_t physlen = 0;
  uint32_t datafix = 0;          // offset of the fixed part in a slot
  uint32_t dupsat = 0;           // offset of the first duplicate pointer pair in a slot
  std::vector<uint32_t> datapages, varpages;  // physical pages in use
};

// Writes the file the plan describes.
Output build(const Plan& s);

// Writes the same file page by page through put, in file order, holding one
// page at a time: the result's bytes stay empty.
Output write(const Plan& s, const std::function<void(const std::string& page)>& put);

// An ACS table that folds a-z to upper case.
std::array<uint8_t, 256> uppertable();

// Little-endian 16-bit value of b at offset at (bounds-checked).
uint32_t get16(const std::string& b, size_t at);

// Stores a little-endian 16-bit value into b at offset at (bounds-checked).
void put16(std::string& b, size_t at, uint32_t v);

// Word-swapped 32-bit value written at p.
void putswapped(std::string& b, size_t at, uint32_t v);

}  // namespace legacygen
