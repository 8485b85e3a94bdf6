#pragma once
// Reader for record files kept in the resident record manager's own on-disk
// forms (the pre-6 form of 3.x-5.x and the 6.0/6.1 form), read-only and lazily:
// open reads the control record, the page allocation tables, the key
// definitions and the collating sequences; a pass over the data pages runs
// only when a caller asks for one (to build a key order); single records are
// read from the file when asked for. No lock, no write, no side file, no
// mapping: a file that shrinks under the reader gives a status.
//
// The on-disk format as this reader relies on it. u16/u32 are little-endian;
// "swapped" is a 32-bit value stored high word first (each word
// little-endian); FFFFFFFF = none. The named constants are in internal.h.
//
// Telling the forms apart (page 0):
//   bytes 0-3 "FC" 00 00 -> 6.x; all 0 and byte 7 in 3..5 -> pre-6 (levels
//   3, 4 and 5 are read alike); u16 at 0x08 is the page size, 512..4096 in
//   steps of 512, in both forms.
//
// File Control Record (pre-6: page 0; 6.x: page 0 or 1, the copy with the
// higher u32 usage count at 0x04, page 0 on a tie):
//   0x0A u16  accelerated-access flags; nonzero -> staccel
//   0x10 swp  pre-6: first slot of the free chain (each deleted slot holds the
//             next address in its first 4 bytes)
//   0x14 u16  number of keys (at most 119)
//   0x16 u16  logical record length (the fixed part)
//   0x18 u16  physical record length (slot stride)
//   0x1A/0x1C record count, high word then low word
//   0x22 u16  pre-6: FF FF = needs recovery -> stio (not tested on 6.x,
//             where a healthy file has FF FF there)
//   0x26/0x28 page count, high word then low word: pre-6 equals the pages of
//             the file (a larger count means truncation); 6.x bounds the
//             logical page numbers (the bound itself included)
//   0x38 u8   FF variable records, FD variable with blank truncation
//   0x4A u16  6.x version: 0x0600 or 0x0610, others refused (stnotours)
//   0x76 u8   6.x: entries of the key attribute table (= number of keys)
//   0x78 u16  6.x: FCR offset of the key attribute table: one u16 per key,
//             the FCR offset of the key's first segment block
//   0x106 u16 file flags as at Create: 0x0001 variable, 0x0002 truncation,
//             0x0008 compressed, 0x0010 key-only, 0x0800 variable-tail
//             tables (each refused: stnotours)
//   0x110     pre-6: segment blocks of all keys, one after another
// Segment block (30 bytes): 0x08 u16 key flags (0x0010: another segment
//   follows), 0x14 u16 offset in the record (6.x counts the 2-byte usage
//   word: subtract 2), 0x16 u16 length, 0x19 u8 + 0x1A u16 6.1 logical ACS
//   page (bits 16-23 and 0-15; 0 none), 0x1C u8 extended type, 0x1D u8 null
//   value.
// Page allocation tables (6.x): pair k at physical pages 2 + k*(ps/4) and the
//   next one, "PP" at bytes 0-1, the copy with the higher u16 at 0x04 current
//   (the count's width is unconfirmed; its low word decides). After an
//   8-byte header, E = ps/4 - 2 four-byte entries; logical page L (from 1)
//   is entry (L-1) mod E + 1 of pair (L-1) div E, at offset 4 + 4*entry.
//   Entry: [0] physical bits 16-23, [1] type, [2-3] physical bits 0-15;
//   FFFFFF none. Types: 'D' data, 'V' variable, 'A' ACS, 0x80+n index of key
//   n, 0 free or shadow. Pages are found only through the current tables,
//   so stale shadow copies are never read.
// Page header (6 bytes): pre-6 [0-3] swapped page number, 6.x [0] logical
//   bits 16-23, [1] type, [2-3] logical bits 0-15; both [4-5] u16 usage with
//   bit 15 set on data pages. Pre-6 data pages are the physical pages with
//   that bit; a 6.x data page must carry type 'D' and its own logical number.
// Slots: from page offset 6, stride = physical length, (ps-6)/physlen per
//   page: [6.x u16 usage, 0 = empty][fixed part][variable-tail pointer, if
//   variable][blank count, if truncated: unverified place][8 bytes per
//   linked-duplicate key: swapped previous and next position]. Pre-6 empty
//   slots are all zero, deleted ones are on the free chain. A record's
//   position is page*ps + slot offset, the page number being physical in
//   pre-6 files and logical in 6.x files (a record keeps its position when
//   shadow paging moves its page).
// Variable-tail pointer (4 bytes): page bits 16-23, 0-7, 8-15, fragment
//   number (pre-6 physical page, 6.x logical). Page FFFFFF ends the tail.
//   A variable page keeps u16 fragment entries growing down from its end
//   (fragment f at ps-2-2f, FFFF deleted, low 15 bits the offset); a fragment
//   ends where the next entry in use begins. 6.x fragments all start with
//   the next pointer; pre-6 ones only when bit 15 of their entry is set.
// ACS: 0xAC, 8-byte name, 256-byte table at page offset 6; pre-6 on page 1
//   (header 00 00 01 00 00 00), 6.x on pages of type 'A' (6.1: the page the
//   key block names, else the first one).
// Linked duplicates: keys with flag 0x0001 (except 6.1 repeating duplicates,
//   flag 0x0080) keep the chain of equal values in insertion order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recmgr/codes.h"

namespace legacy {

// Bytes of the file's start that format() needs to decide.
constexpr size_t headsize = 16;

// The reader answers in the record manager's vocabulary (recmgr/codes.h):
// statuses (stio for a damaged file, stnotours for a form it cannot serve,
// stbadaddr for no record at a position) and file forms.

// The form of a file from its first n bytes (recmgr::FileForm; n may be short:
// formunknown then).
int format(const uint8_t* head, size_t n);

// One key segment in Create/Stat terms (offset is 0-based in the record).
struct Segment {
  uint16_t offset = 0;
  uint16_t len = 0;
  uint16_t flags = 0;   // key flags: duplicates, modifiable, segmented, ...
  uint8_t type = 0;     // extended type code as stored (used with flag 0x0100)
  uint8_t nullval = 0;  // null value
  int16_t acs = -1;     // index into Layout::acs, -1 when the segment has none
};

// One key: its segments in order, their summed length, and whether the file
// keeps linked-duplicate chains for it (then links in the scan, see Visit).
struct Key {
  std::vector<Segment> segs;
  uint16_t len = 0;
  int linked = -1;  // index of this key's link pair, -1 when not linked
};

// An alternate collating sequence block: 0xAC, 8-byte name, 256-byte table.
using Acs = std::array<uint8_t, 265>;

// What the header says about a file.
struct Layout {
  int form = recmgr::formunknown;  // formpre6 or formv6
  uint16_t version = 0;   // format level (3, 4, 5) or 0x0600 / 0x0610
  uint16_t reclen = 0;    // logical (fixed part) record length
  uint16_t physlen = 0;   // slot size on the data pages
  uint16_t pagesize = 0;
  uint16_t fileflags = 0; // file flags as given at Create
  uint32_t nrecords = 0;  // record count of the header
  uint8_t sparedups = 0;  // 6.x: spare duplicate pointer pairs per slot
  std::vector<Key> keys;
  std::vector<Acs> acs;
  int nlinked = 0;        // number of linked-duplicate keys
};

// What tells one state of a file from another: its size and the control
// record's counters.
struct Stamp {
  uint64_t size = 0;
  uint32_t fcrpage = 0, usage = 0, nrecords = 0, pagecount = 0;
  bool operator==(const Stamp&) const = default;
};

namespace detail {
struct State;
}

// One record of a pass: its position, its fixed part (layout().reclen
// bytes, valid during the call) and, per linked key j, the previous and the
// next position of its duplicate chain (links[2j], links[2j+1]).
using Visit = std::function<int(uint32_t pos, const uint8_t* fixed, const uint32_t* links)>;

// A legacy file open for reading.
class Reader {
 public:
  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Opens the file at path: 0, or 12 no such file, 94 no permission, 30 not
  // a legacy file or a form this reader cannot serve, 42 accelerated mode,
  // 2 damaged; why gets a one-line English reason.
  int open(const char* path, std::string& why);
  // The same for an image in memory (kept by the caller while open).
  int openimage(const uint8_t* data, size_t n, std::string& why);
  // Reads the header and tables again (after the file changed).
  int reopen(std::string& why);

  const Layout& layout() const;
  // The stamp when last opened, and the file's current one (read anew).
  Stamp stamp() const;
  // The stamp of the file as it is now: its size and the counters of its
  // current control record.
  int currentstamp(Stamp& out, std::string& why);

  // One pass over the data pages: fn for every live record in position
  // order; a nonzero return from fn ends the pass with that status. Checks
  // the header's record count (stio when it does not match).
  int scan(const Visit& fn, std::string& why);
  // The record at pos, fixed part and variable tail: stok, stbadaddr when no
  // record lies there, stio on damage.
  int record(uint32_t pos, std::vector<uint8_t>& out, std::string& why);
  // The first live position after `from` (dir 1) or before it (dir -1);
  // from 0 starts at the first (dir 1) or last (dir -1) record. 0, 9 none.
  int step(uint32_t from, int dir, uint32_t& pos, std::string& why);

  // Empties the page cache, so that pages are read anew (a file rewritten
  // in place keeps its stamp).
  void forget();

  // Whole reads (tests, tools): every fragment may serve one record only,
  // and restored blanks stay within a bound over the file.
  void strict();

 private:
  std::unique_ptr<detail::State> s;
  int fd = -1;
  // Reads header, tables and collating sequences from the source.
  int openfrom(std::string& why);
};

// Ranks along the duplicate chains of one linked key: pos holds the
// positions of a pass (ascending), links its (previous, next) pairs for the
// key (2 per record), pagesize the file's page size (positions are page *
// pagesize + offset). rank[i] = place of record i in its chain, 0 first.
// stio when a chain points at no record, is broken or loops.
int chainranks(const std::vector<uint32_t>& pos, const std::vector<uint32_t>& links, uint32_t pagesize,
               std::vector<uint32_t>& rank, std::string& why);

// Everything of a legacy file at once (the tests and the fuzzer).
struct Record {
  uint32_t pos = 0;
  uint32_t start = 0;
  uint32_t len = 0;
};
struct File : Layout {
  std::vector<Record> records;  // position order
  std::vector<uint8_t> bytes;   // record bytes, see Record
  std::vector<uint32_t> ranks;  // records.size() x nlinked
};

// Reads the whole legacy file at path through a Reader (statuses as open(),
// then those of the pass and the record reads).
int read(const char* path, File& out, std::string& why);
int readimage(const uint8_t* data, size_t n, File& out, std::string& why);

// The bytes of record i.
const uint8_t* recdata(const File& f, size_t i);

// Place of record i in the chain of records sharing its value of key k, in
// insertion order (0 = first inserted); 0 for keys without linked chains.
uint32_t rank(const File& f, size_t i, int k);

// Indices of all records in the order equal values of key k are to be kept:
// by rank, then by position.
std::vector<uint32_t> keyorder(const File& f, int k);

}  // namespace legacy
