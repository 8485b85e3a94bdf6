#pragma once
// Shared pieces of the legacy reader: bounded byte access to the file image,
// the parsed header, the page map and the slot layout. Every choice the format
// notes leave open is made in exactly one function, named below.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/legacy/legacy.h"

namespace legacy::detail {

constexpr uint32_t none32 = 0xFFFFFFFF;
constexpr uint32_t nopage = 0xFFFFFF;

// Key and file flags the reader looks at.
constexpr uint16_t kfdup = 0x0001, kfnullall = 0x0008, kfseg = 0x0010, kfacs = 0x0020,
                   kfrepeat = 0x0080, kfext = 0x0100, kfnullany = 0x0200, kfnocase = 0x0400;
constexpr uint16_t ffvariable = 0x0001, fftruncate = 0x0002, ffcompress = 0x0008,
                   ffkeyonly = 0x0010, ffvats = 0x0800;

// Little-endian u16 at p.
inline uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Little-endian u32 at p.
inline uint32_t u32(const uint8_t* p) { return u16(p) | static_cast<uint32_t>(u16(p + 2)) << 16; }

// Word-swapped 32-bit value at p: high word first, each word little-endian.
inline uint32_t swapped(const uint8_t* p) {
  return static_cast<uint32_t>(u16(p)) << 16 | u16(p + 2);
}

// The whole file in memory, cut into pages of the header's page size.
struct Image {
  const uint8_t* p = nullptr;
  size_t n = 0;
  uint32_t ps = 0;      // page size, set once the header is read
  uint32_t npages = 0;  // whole pages in the file

  // Start of physical page pg (the caller has checked pg < npages).
  const uint8_t* page(uint32_t pg) const { return p + static_cast<size_t>(pg) * ps; }
};

// One key segment as read, with the ACS page a 6.1 key block names.
struct RawSeg {
  Segment seg;
  uint32_t acspage = 0;  // logical page of a numbered ACS, 0 = none
};

// The fields of the current File Control Record the reader uses.
struct Header {
  int form = fmtunknown;
  uint16_t version = 0;
  uint32_t fcrpage = 0;  // physical page of the current FCR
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

// Data and variable pages of the file, in position order.
struct DataPage {
  uint32_t phys = 0;
  // Page number the positions of its records use: physical in pre-6 files,
  // logical in 6.x files (a record keeps its position when shadow paging
  // moves its page; the notes leave this open, and the duplicate pointers of
  // 6.x files are taken to be of the same form).
  uint32_t number = 0;
};
struct PageMap {
  std::vector<DataPage> data;
  // 6.x only: for each logical page, its physical page (nopage when none) and type.
  std::vector<uint32_t> phys;
  std::vector<uint8_t> type;
};

// Page type codes of 6.x pages and PAT entries.
constexpr uint8_t ptdata = 'D', ptvar = 'V', ptacs = 'A';

// Sets why and returns status (for one-line error returns).
int fail(std::string& why, int status, std::string text);

// Reads and checks the current FCR and the key definitions.
int readheader(Image& im, int form, Header& h, std::string& why);

// The slot layout for a header's record form and linked-key count.
SlotLayout slotlayout(int form, int variable, int truncate, uint16_t reclen, int nlinked);

// 1 when the file keeps linked-duplicate pointers for a key with these flags.
int keylinked(int form, uint16_t flags);

// Finds the data pages (and for 6.x the logical page map).
int mappages(const Image& im, const Header& h, PageMap& pm, std::string& why);

// Physical page of a page a variable-tail pointer or an ACS reference names,
// checked to be of the given type; returns a status.
int resolvepage(const Image& im, const Header& h, const PageMap& pm, uint32_t page,
                uint8_t type, uint32_t& phys, std::string& why);

// Fills out.acs and the segments' ACS indices.
int readacs(const Image& im, const Header& h, const PageMap& pm, File& out, std::string& why);

// Reads every live record of the data pages into out; links receives the
// duplicate pointer pairs (records x nlinked x 2).
int readrecords(const Image& im, const Header& h, const PageMap& pm, File& out,
                std::vector<uint32_t>& links, std::string& why);

// Follows the duplicate chains and fills out.ranks.
int linkchains(const Image& im, File& out, const std::vector<uint32_t>& links, std::string& why);

}  // namespace legacy::detail
