#pragma once
// Shared pieces of the legacy reader: the named offsets and flags of the
// format table in legacy.h, bounded reads of the file through a small page
// cache, the parsed header, the page map and the slot layout. Every choice
// the format leaves open is made in exactly one function, named below.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "recmgr/legacy/legacy.h"

// The reader speaks the record manager's vocabulary.
namespace legacy {
using namespace recmgr;
}

namespace legacy::detail {

constexpr uint32_t none32 = 0xFFFFFFFF;
constexpr uint32_t nopage = 0xFFFFFF;

// File Control Record fields (offsets from the start of the FCR page).
constexpr uint32_t fcrsig = 0x00;        // "FC" 00 00 (6.x) or 00 00 00 00 (pre-6)
constexpr uint32_t fcrusage = 0x04;      // 6.x: u32 usage count, higher copy current
constexpr uint32_t fcrlevel = 0x07;      // pre-6: format level 3, 4 or 5
constexpr uint32_t fcrpagesize = 0x08;   // u16 page size
constexpr uint32_t fcraccel = 0x0A;      // u16, nonzero: left in accelerated mode
constexpr uint32_t fcrfreechain = 0x10;  // word-swapped address of the first deleted slot
constexpr uint32_t fcrnkeys = 0x14;      // u16 number of keys
constexpr uint32_t fcrreclen = 0x16;     // u16 logical (fixed part) record length
constexpr uint32_t fcrphyslen = 0x18;    // u16 slot size
constexpr uint32_t fcrrecshigh = 0x1A;   // u16 record count, high word
constexpr uint32_t fcrrecslow = 0x1C;    // u16 record count, low word
constexpr uint32_t fcrrecovery = 0x22;   // pre-6: FF FF = needs recovery
constexpr uint32_t fcrpageshigh = 0x26;  // u16 page count, high word
constexpr uint32_t fcrpageslow = 0x28;   // u16 page count, low word
constexpr uint32_t fcrvarflag = 0x38;    // u8 FF variable, FD variable truncated
constexpr uint32_t fcrversion = 0x4A;    // 6.x: u16 0x0600 / 0x0610
constexpr uint32_t fcrkatcount = 0x76;   // 6.x: u8 entries of the key attribute table
constexpr uint32_t fcrkatat = 0x78;      // 6.x: u16 FCR offset of the key attribute table
constexpr uint32_t fcrfileflags = 0x106; // u16 file flags as given at Create
constexpr uint32_t fcrfirstkey = 0x110;  // pre-6: first key segment block

// Key segment block fields (30 bytes per segment).
constexpr uint32_t keyblock = 30;
constexpr uint32_t kbflags = 0x08, kboffset = 0x14, kblen = 0x16, kbacshigh = 0x19,
                   kbacslow = 0x1A, kbtype = 0x1C, kbnull = 0x1D;

// Page header (6 bytes) and slots.
constexpr uint32_t pageheader = 6;
constexpr uint32_t phdatabyte = 5;       // high byte of the u16 usage word at 4
constexpr uint8_t phdatabit = 0x80;      // in it: a data page
constexpr uint32_t acsat = 6;            // ACS block in an ACS page: 0xAC, name, table
constexpr uint8_t acsmark = 0xAC;

// Page allocation table pages: "PP", u16 usage count at 4, entries from 8.
constexpr uint32_t patusage = 4;
constexpr uint32_t patentrysize = 4;

// Variable pages: u16 fragment entries down from the page end; tail pointers.
constexpr uint16_t fragoffset = 0x7FFF, fragchained = 0x8000;
constexpr uint32_t tailptrsize = 4;
constexpr uint32_t dupsize = 8;          // one linked-duplicate pointer pair
constexpr uint8_t varflagvariable = 0xFF, varflagtruncate = 0xFD;
constexpr uint16_t version60 = 0x0600, version61 = 0x0610;
// FCR bytes that hold the fields a stamp compares (usage and counts).
constexpr uint32_t fcrstampbytes = 0x2C;

// Page type codes of 6.x pages and PAT entries.
constexpr uint8_t ptdata = 'D', ptvar = 'V', ptacs = 'A';

using recmgr::get16;
using recmgr::get32;

// Word-swapped 32-bit value at p: high word first, each word little-endian.
inline uint32_t swapped(const uint8_t* p) {
  return static_cast<uint32_t>(get16(p)) << 16 | get16(p + 2);
}

// The bytes of the file, read with pread (never mapped: a file that shrinks
// under the reader gives a status, not a signal), or an image in memory.
// Pages come through a small cache of the last pages read.
class Source {
 public:
  ~Source();
  void usefd(int fd, uint64_t size);
  void useimage(const uint8_t* p, size_t n);
  // Current size of the file (for an image: its length).
  uint64_t currentsize() const;
  // Reads n bytes at off into out; stio when the file ends before them.
  int readat(uint64_t off, size_t n, uint8_t* out, std::string& why) const;
  // Physical page pg through the cache; the pointer stays valid until the
  // next call of page() or forget().
  int page(uint32_t pg, const uint8_t*& p, std::string& why);
  // Empties the cache (after the file changed).
  void forget();

  uint64_t size = 0;    // size when opened (or last re-read)
  uint32_t ps = 0;      // page size, set once the header is read
  uint32_t npages = 0;  // whole pages in size

 private:
  static constexpr size_t slots = 64;
  int fd = -1;
  const uint8_t* image = nullptr;
  std::vector<uint8_t> cache;
  std::array<uint32_t, slots> tag{};
  std::array<uint8_t, slots> full{};
};

// One key segment as read, with the ACS page a 6.1 key block names.
struct RawSeg {
  Segment seg;
  uint32_t acspage = 0;  // logical page of a numbered ACS, 0 = none
};

// The fields of the current File Control Record the reader uses.
struct Header {
  int form = formunknown;
  uint16_t version = 0;
  uint32_t fcrpage = 0;  // physical page of the current FCR
  uint32_t usage = 0;    // 6.x: usage count of the current FCR
  uint16_t nkeys = 0, reclen = 0, physlen = 0, userflags = 0;
  uint8_t varflag = 0;
  uint32_t nrecords = 0, pagecount = 0, freechain = none32;
  std::vector<std::vector<RawSeg>> keys;
  int variable = 0, truncate = 0;
};

// Where the parts of a slot lie (offsets from the slot start).
struct SlotLayout {
  uint32_t data = 0;      // fixed part
  int32_t tail = -1;      // variable-tail pointer, -1 without variable records
  int32_t blanks = -1;    // blank count of truncated records, -1 without truncation
  uint32_t dups = 0;      // first duplicate pointer pair
  uint32_t need = 0;      // bytes the slot needs at least
};

// 6.x: the logical page map, read one PAT pair at a time when a page of
// its group is first needed (open reads none).
struct PageMap {
  uint32_t count = 0;    // logical pages that can exist: 1 .. count
  uint32_t entries = 0;  // entries per PAT page
  std::vector<std::vector<uint32_t>> groups;  // per pair: type << 24 | physical page
};

// Everything a Reader holds.
struct State {
  Source src;
  Header h;
  PageMap pm;
  Layout lay;
  SlotLayout sl;
  uint32_t slots = 0;              // slots per data page
  int freeread = 0;                // pre-6: free chain collected
  std::vector<uint32_t> freed;     // pre-6: addresses on the free chain, sorted
  // Whole reads only: fragments taken so far (a second use is a loop or a
  // shared tail) and the bound on restored blanks.
  int strict = 0;
  std::vector<std::array<uint64_t, 4>> taken;
  uint64_t blankbudget = 0;
};

// Reads and checks the current FCR and the key definitions.
int readheader(Source& src, int form, Header& h, std::string& why);

// 6.x: the FCR copy (0 or 1) in force, from the starts of pages 0 and 1: the
// one with the higher u32 usage count; page 0 on a tie or when page 1 is not
// an FCR.
uint32_t currentfcr(const uint8_t* p0, const uint8_t* p1);

// The slot layout for a header's record form and linked-key count.
SlotLayout slotlayout(int form, int variable, int truncate, uint16_t reclen, int nlinked);

// 1 when the file keeps linked-duplicate pointers for a key with these flags.
int keylinked(int form, uint16_t flags);

// 6.x: sets up the logical page map (bounds only; no page is read).
void mappages(const Source& src, const Header& h, PageMap& pm);

// 6.x: physical page (nopage when none or beyond the file) and type of
// logical page L, from the current copy of its PAT pair; stio when that pair is
// damaged.
int pageentry(State& s, uint32_t L, uint32_t& phys, uint8_t& type, std::string& why);

// Physical page of a page a variable-tail pointer or an ACS reference names,
// checked to be of the given type; returns a status.
int resolvepage(State& s, uint32_t page, uint8_t type, uint32_t& phys, std::string& why);

// Fills s.lay.acs and the segments' ACS indices.
int readacs(State& s, std::string& why);

// 1 when the data page (already read) is a live data page for position
// page number `number`; 0 when it is not a data page (pre-6); stio on damage.
int checkdatapage(const State& s, const uint8_t* pg, uint32_t number, std::string& why);

// 1 when the slot holds a live record at pos.
int slotlive(const State& s, const uint8_t* slot, uint32_t pos);

// Pre-6: collects the free chain once; returns a status.
int collectfree(State& s, std::string& why);

}  // namespace legacy::detail
