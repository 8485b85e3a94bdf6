// The File Control Record: picking the current copy (6.x), checking the file
// form and flags, and reading the key definitions.
#include <string>
#include <vector>

#include "recmgr/legacy/internal.h"

namespace legacy::detail {
namespace {

constexpr uint16_t maxkeys = 119;

// Checks the file size against the page size and reads the current FCR into fcr.
int locatefcr(Source& src, int form, Header& h, std::vector<uint8_t>& fcr, std::string& why) {
  uint8_t head[16];
  if (src.size < sizeof head) return fail(why, stio, "the file is shorter than its header");
  if (int st = src.readat(0, sizeof head, head, why)) return st;
  src.ps = get16(head + fcrpagesize);
  src.npages = static_cast<uint32_t>(src.size / src.ps);
  uint32_t minpages = form == formv6 ? 4 : 1;
  if (src.npages < minpages) return fail(why, stio, "the file is shorter than its header");
  std::vector<uint8_t> p0(src.ps), p1;
  if (int st = src.readat(0, src.ps, p0.data(), why)) return st;
  h.fcrpage = 0;
  if (form == formv6) {
    p1.resize(src.ps);
    if (int st = src.readat(src.ps, src.ps, p1.data(), why)) return st;
    h.fcrpage = currentfcr(p0.data(), p1.data());
  }
  fcr = h.fcrpage ? std::move(p1) : std::move(p0);
  if (get16(fcr.data() + fcrpagesize) != src.ps)
    return fail(why, stio, "the two file control records give different page sizes");
  return stok;
}

// Refuses what this reader cannot serve: later 6.x versions, compressed,
// key-only and variable-tail-table files, a file left in accelerated mode.
int checkform(const Header& h, const uint8_t* fcr, std::string& why) {
  if (h.form == formv6 && h.version != version60 && h.version != version61)
    return fail(why, stnotours, "the file is of a later record manager version (not 6.0 or 6.1)");
  if (h.userflags & ffcompress)
    return fail(why, stnotours, "the file holds compressed records, which cannot be read");
  if (h.userflags & ffkeyonly)
    return fail(why, stnotours, "the file is a key-only file, whose records cannot be read");
  if (h.userflags & ffvats)
    return fail(why, stnotours,
                "the file keeps variable-tail allocation tables, which cannot be read");
  if (get16(fcr + fcraccel) != 0)
    return fail(why, staccel, "the file was left open in accelerated mode");
  if (h.form == formpre6 && get16(fcr + fcrrecovery) == 0xFFFF)
    return fail(why, stio, "the file is marked inconsistent and needs recovery");
  return stok;
}

// Reads the counts, lengths and flags of the FCR.
void readfields(const uint8_t* fcr, int form, Header& h) {
  h.form = form;
  h.version = form == formv6 ? get16(fcr + fcrversion) : fcr[fcrlevel];
  h.usage = form == formv6 ? get32(fcr + fcrusage) : 0;
  h.freechain = swapped(fcr + fcrfreechain);
  h.nkeys = get16(fcr + fcrnkeys);
  h.reclen = get16(fcr + fcrreclen);
  h.physlen = get16(fcr + fcrphyslen);
  h.nrecords = static_cast<uint32_t>(get16(fcr + fcrrecshigh)) << 16 | get16(fcr + fcrrecslow);
  h.pagecount = static_cast<uint32_t>(get16(fcr + fcrpageshigh)) << 16 | get16(fcr + fcrpageslow);
  h.varflag = fcr[fcrvarflag];
  h.userflags = get16(fcr + fcrfileflags);
  h.variable = h.varflag == varflagvariable || h.varflag == varflagtruncate || (h.userflags & ffvariable);
  h.truncate = h.variable && (h.varflag == varflagtruncate || (h.userflags & fftruncate));
}

// One segment block at FCR offset b; the 6.x offset counts the usage word.
int readsegment(const uint8_t* fcr, uint32_t b, const Header& h, RawSeg& rs, std::string& why) {
  const uint8_t* p = fcr + b;
  Segment& s = rs.seg;
  s.flags = get16(p + kbflags);
  uint16_t off = get16(p + kboffset);
  if (h.form == formv6) {
    if (off < 2) return fail(why, stio, "a key segment lies before the record");
    off = static_cast<uint16_t>(off - 2);
  }
  s.offset = off;
  s.len = get16(p + kblen);
  s.type = p[kbtype];
  s.nullval = p[kbnull];
  // Only 6.1 numbers its ACS pages: the byte holds bits 16-23, the word bits 0-15.
  if (h.form == formv6 && h.version == version61) rs.acspage = static_cast<uint32_t>(p[kbacshigh]) << 16 | get16(p + kbacslow);
  if (s.len == 0 || static_cast<uint32_t>(s.offset) + s.len > h.reclen)
    return fail(why, stio, "a key segment lies outside the fixed part of the record");
  return stok;
}

// The segments of one key from its first block at FCR offset b.
int readkey(const Source& src, const uint8_t* fcr, uint32_t& b, Header& h, std::string& why) {
  std::vector<RawSeg> segs;
  uint32_t total = 0;
  for (;;) {
    if (b + keyblock > src.ps) return fail(why, stio, "the key definitions run past the header page");
    RawSeg rs;
    if (int st = readsegment(fcr, b, h, rs, why)) return st;
    total += rs.seg.len;
    if (total > 255) return fail(why, stio, "a key is longer than 255 bytes");
    segs.push_back(rs);
    b += keyblock;
    if (!(rs.seg.flags & kfseg)) break;
  }
  h.keys.push_back(std::move(segs));
  return stok;
}

// All keys: pre-6 blocks follow each other from 0x110, 6.x keys start where the KAT says.
int readkeys(const Source& src, const uint8_t* fcr, Header& h, std::string& why) {
  if (h.nkeys > maxkeys) return fail(why, stio, "the header gives more than 119 keys");
  uint32_t kat = get16(fcr + fcrkatat);
  if (h.form == formv6 && (fcr[fcrkatcount] != h.nkeys || kat + 2u * h.nkeys > src.ps))
    return fail(why, stio, "the key attribute table does not match the number of keys");
  uint32_t b = fcrfirstkey;
  for (uint16_t k = 0; k < h.nkeys; k++) {
    if (h.form == formv6) b = get16(fcr + kat + 2 * k);
    if (int st = readkey(src, fcr, b, h, why)) return st;
  }
  return stok;
}

// Checks the record lengths against the page size and the slot layout.
int checklengths(const Source& src, const Header& h, std::string& why) {
  int nlinked = 0;
  for (const auto& segs : h.keys) nlinked += keylinked(h.form, segs[0].seg.flags);
  SlotLayout sl = slotlayout(h.form, h.variable, h.truncate, h.reclen, nlinked);
  if (h.reclen == 0) return fail(why, stio, "the header gives a record length of 0");
  if (h.physlen < sl.need || h.physlen > src.ps - pageheader)
    return fail(why, stio, "the physical record length does not fit the record layout");
  return stok;
}

}  // namespace

uint32_t currentfcr(const uint8_t* p0, const uint8_t* p1) {
  if (p1[0] != 'F' || p1[1] != 'C' || p1[2] != 0 || p1[3] != 0) return 0;
  return get32(p1 + fcrusage) > get32(p0 + fcrusage) ? 1 : 0;
}

int readheader(Source& src, int form, Header& h, std::string& why) {
  h = Header{};
  std::vector<uint8_t> page;
  if (int st = locatefcr(src, form, h, page, why)) return st;
  const uint8_t* fcr = page.data();
  uint32_t fcrpage = h.fcrpage;
  readfields(fcr, form, h);
  h.fcrpage = fcrpage;
  if (int st = checkform(h, fcr, why)) return st;
  if (form == formpre6 && h.pagecount > src.npages)
    return fail(why, stio, "the file is shorter than its page count (truncated)");
  if (int st = readkeys(src, fcr, h, why)) return st;
  return checklengths(src, h, why);
}

// Duplicate keys keep linked chains, except 6.1 repeating duplicates (flag 0x80
// means a supplemental index in pre-6 files, which still links).
int keylinked(int form, uint16_t flags) {
  if (!(flags & kfdup)) return 0;
  return form == formv6 && (flags & kfrepeat) ? 0 : 1;
}

// Slot parts in order: [usage count (6.x)][fixed part][tail pointer][blank
// count][duplicate pointer pairs]. The place of the blank count is unverified:
// no file seen uses truncation.
SlotLayout slotlayout(int form, int variable, int truncate, uint16_t reclen, int nlinked) {
  SlotLayout sl;
  sl.data = form == formv6 ? 2 : 0;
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
  sl.need = at + dupsize * static_cast<uint32_t>(nlinked);
  return sl;
}

}  // namespace legacy::detail
