// The File Control Record: picking the current copy (6.x), checking the file
// form and flags, and reading the key definitions.
#include <string>

#include "recmgr/legacy/internal.h"

namespace legacy::detail {
namespace {

constexpr uint32_t keyblock = 30;   // bytes per segment block
constexpr uint32_t firstblock = 0x110;  // pre-6: segment blocks start here
constexpr uint16_t maxkeys = 119;

// 6.x: the FCR copy (page 0 or 1) with the higher u32 usage count; page 0 on a tie
// or when page 1 is not an FCR.
uint32_t currentfcr(const Image& im) {
  const uint8_t* b = im.page(1);
  if (b[0] != 'F' || b[1] != 'C' || b[2] != 0 || b[3] != 0) return 0;
  return u32(b + 4) > u32(im.page(0) + 4) ? 1 : 0;
}

// Checks the file size against the page size and picks the current FCR.
int locatefcr(Image& im, int form, Header& h, std::string& why) {
  im.ps = u16(im.p + 8);
  im.npages = static_cast<uint32_t>(im.n / im.ps);
  uint32_t minpages = form == fmtv6 ? 4 : 1;
  if (im.npages < minpages) return fail(why, stdamaged, "the file is shorter than its header");
  h.fcrpage = form == fmtv6 ? currentfcr(im) : 0;
  if (u16(im.page(h.fcrpage) + 8) != im.ps)
    return fail(why, stdamaged, "the two file control records give different page sizes");
  return stok;
}

// Refuses what this reader cannot serve: later 6.x versions, compressed,
// key-only and variable-tail-table files, a file left in accelerated mode.
int checkform(const Header& h, const uint8_t* fcr, std::string& why) {
  if (h.form == fmtv6 && h.version != 0x0600 && h.version != 0x0610)
    return fail(why, stnotlegacy, "the file is of a later record manager version (not 6.0 or 6.1)");
  if (h.userflags & ffcompress)
    return fail(why, stnotlegacy, "the file holds compressed records, which cannot be read");
  if (h.userflags & ffkeyonly)
    return fail(why, stnotlegacy, "the file is a key-only file, whose records cannot be read");
  if (h.userflags & ffvats)
    return fail(why, stnotlegacy,
                "the file keeps variable-tail allocation tables, which cannot be read");
  if (u16(fcr + 0x0A) != 0)
    return fail(why, staccel, "the file was left open in accelerated mode");
  if (h.form == fmtpre6 && u16(fcr + 0x22) == 0xFFFF)
    return fail(why, stdamaged, "the file is marked inconsistent and needs recovery");
  return stok;
}

// Reads the counts, lengths and flags of the FCR.
void readfields(const uint8_t* fcr, int form, Header& h) {
  h.form = form;
  h.version = form == fmtv6 ? u16(fcr + 0x4A) : fcr[7];
  h.freechain = swapped(fcr + 0x10);
  h.nkeys = u16(fcr + 0x14);
  h.reclen = u16(fcr + 0x16);
  h.physlen = u16(fcr + 0x18);
  h.nrecords = static_cast<uint32_t>(u16(fcr + 0x1A)) << 16 | u16(fcr + 0x1C);
  h.pagecount = static_cast<uint32_t>(u16(fcr + 0x26)) << 16 | u16(fcr + 0x28);
  h.varflag = fcr[0x38];
  h.userflags = u16(fcr + 0x106);
  h.variable = h.varflag == 0xFF || h.varflag == 0xFD || (h.userflags & ffvariable);
  h.truncate = h.variable && (h.varflag == 0xFD || (h.userflags & fftruncate));
}

// One segment block at FCR offset b; the 6.x offset counts the usage word.
int readsegment(const uint8_t* fcr, uint32_t b, const Header& h, RawSeg& rs, std::string& why) {
  const uint8_t* p = fcr + b;
  Segment& s = rs.seg;
  s.flags = u16(p + 0x08);
  uint16_t off = u16(p + 0x14);
  if (h.form == fmtv6) {
    if (off < 2) return fail(why, stdamaged, "a key segment lies before the record");
    off = static_cast<uint16_t>(off - 2);
  }
  s.offset = off;
  s.len = u16(p + 0x16);
  s.type = p[0x1C];
  s.nullval = p[0x1D];
  // Only 6.1 numbers its ACS pages: byte 0x19 holds bits 16-23, the word at 0x1A bits 0-15.
  if (h.form == fmtv6 && h.version == 0x0610) rs.acspage = static_cast<uint32_t>(p[0x19]) << 16 | u16(p + 0x1A);
  if (s.len == 0 || static_cast<uint32_t>(s.offset) + s.len > h.reclen)
    return fail(why, stdamaged, "a key segment lies outside the fixed part of the record");
  return stok;
}

// The segments of one key from its first block at FCR offset b.
int readkey(const Image& im, const uint8_t* fcr, uint32_t& b, Header& h, std::string& why) {
  std::vector<RawSeg> segs;
  uint32_t total = 0;
  for (;;) {
    if (b + keyblock > im.ps) return fail(why, stdamaged, "the key definitions run past the header page");
    RawSeg rs;
    if (int st = readsegment(fcr, b, h, rs, why)) return st;
    total += rs.seg.len;
    if (total > 255) return fail(why, stdamaged, "a key is longer than 255 bytes");
    segs.push_back(rs);
    b += keyblock;
    if (!(rs.seg.flags & kfseg)) break;
  }
  h.keys.push_back(std::move(segs));
  return stok;
}

// All keys: pre-6 blocks follow each other from 0x110, 6.x keys start where the KAT says.
int readkeys(const Image& im, const uint8_t* fcr, Header& h, std::string& why) {
  if (h.nkeys > maxkeys) return fail(why, stdamaged, "the header gives more than 119 keys");
  uint32_t kat = u16(fcr + 0x78);
  if (h.form == fmtv6 && (fcr[0x76] != h.nkeys || kat + 2u * h.nkeys > im.ps))
    return fail(why, stdamaged, "the key attribute table does not match the number of keys");
  uint32_t b = firstblock;
  for (uint16_t k = 0; k < h.nkeys; k++) {
    if (h.form == fmtv6) b = u16(fcr + kat + 2 * k);
    if (int st = readkey(im, fcr, b, h, why)) return st;
  }
  return stok;
}

// Checks the record lengths against the page size and the slot layout.
int checklengths(const Image& im, const Header& h, std::string& why) {
  int nlinked = 0;
  for (const auto& segs : h.keys) nlinked += keylinked(h.form, segs[0].seg.flags);
  SlotLayout sl = slotlayout(h.form, h.variable, h.truncate, h.reclen, nlinked);
  if (h.reclen == 0) return fail(why, stdamaged, "the header gives a record length of 0");
  if (h.physlen < sl.need || h.physlen > im.ps - 6)
    return fail(why, stdamaged, "the physical record length does not fit the record layout");
  return stok;
}

}  // namespace

// Reads and checks the current FCR and the key definitions.
int readheader(Image& im, int form, Header& h, std::string& why) {
  if (int st = locatefcr(im, form, h, why)) return st;
  const uint8_t* fcr = im.page(h.fcrpage);
  readfields(fcr, form, h);
  if (int st = checkform(h, fcr, why)) return st;
  if (form == fmtpre6 && h.pagecount > im.npages)
    return fail(why, stdamaged, "the file is shorter than its page count (truncated)");
  if (int st = readkeys(im, fcr, h, why)) return st;
  return checklengths(im, h, why);
}

// Duplicate keys keep linked chains, except 6.1 repeating duplicates (flag 0x80
// means a supplemental index in pre-6 files, which still links).
int keylinked(int form, uint16_t flags) {
  if (!(flags & kfdup)) return 0;
  return form == fmtv6 && (flags & kfrepeat) ? 0 : 1;
}

// Slot parts in order: [usage count (6.x)][fixed part][tail pointer][blank
// count][duplicate pointer pairs]. The place of the blank count is unverified:
// no file seen uses truncation.
SlotLayout slotlayout(int form, int variable, int truncate, uint16_t reclen, int nlinked) {
  SlotLayout sl;
  sl.data = form == fmtv6 ? 2 : 0;
  uint32_t at = sl.data + reclen;
  if (variable) {
    sl.tail = static_cast<int32_t>(at);
    at += 4;
  }
  if (variable && truncate) {
    sl.blanks = static_cast<int32_t>(at);
    at += 2;
  }
  sl.dups = at;
  sl.need = at + 8u * static_cast<uint32_t>(nlinked);
  return sl;
}

}  // namespace legacy::detail
