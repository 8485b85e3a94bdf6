// Single records read from the file: the slot at a position, the pre-6 free
// chain, variable tails reassembled from their fragments, truncated blanks
// restored; and stepping from one live position to the next.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "recmgr/legacy/internal.h"

namespace legacy::detail {
namespace {

// Pre-6: 1 when the file offset is the start of a slot on a data page.
// datapage keeps, per page, whether its header says data (-1 not read yet),
// so that a chain of many slots on one page reads its header once.
int isslot(State& s, uint32_t addr, std::vector<int8_t>& datapage, std::string& why) {
  uint32_t pg = addr / s.src.ps, off = addr % s.src.ps;
  if (pg == 0 || pg >= s.src.npages || off < pageheader) return 0;
  if (datapage[pg] < 0) {
    uint8_t head[pageheader];
    datapage[pg] = !s.src.readat(static_cast<uint64_t>(pg) * s.src.ps, pageheader, head, why) &&
                   (head[phdatabyte] & phdatabit);
  }
  if (!datapage[pg]) return 0;
  return (off - pageheader) % s.h.physlen == 0 && (off - pageheader) / s.h.physlen < s.slots;
}

// Offset and length of fragment f's bytes on a variable page: the fragment
// table grows down from the page end, and a fragment ends where the next
// fragment in use (f + 1, f + 2, ...) begins.
int fragment(const State& s, const uint8_t* pg, uint32_t f, uint32_t& off, uint32_t& len, std::string& why) {
  int64_t at = static_cast<int64_t>(s.src.ps) - 2 - 2 * static_cast<int64_t>(f);
  if (at < pageheader) return fail(why, stio, "a variable-tail pointer names no fragment");
  uint16_t e = get16(pg + at);
  if (e == 0xFFFF) return fail(why, stio, "a variable-tail pointer names a deleted fragment");
  off = e & fragoffset;
  if (off < pageheader || off > at) return fail(why, stio, "a variable page's fragment table is damaged");
  for (uint32_t g = f + 1; g <= 256; g++) {
    int64_t gat = static_cast<int64_t>(s.src.ps) - 2 - 2 * static_cast<int64_t>(g);
    if (gat < pageheader || gat < off) break;
    uint16_t ge = get16(pg + gat);
    if (ge == 0xFFFF) continue;
    uint32_t end = ge & fragoffset;
    if (end < off || end > gat) break;
    len = end - off;
    return stok;
  }
  return fail(why, stio, "a variable page's fragment table is damaged");
}

// Marks fragment f of physical page phys as taken (within this record, and
// over the file in whole reads); a second use is a loop or a shared tail.
int takefragment(State& s, std::vector<uint64_t>& mine, uint32_t phys, uint32_t f, std::string& why) {
  uint64_t id = static_cast<uint64_t>(phys) << 8 | f;
  if (std::find(mine.begin(), mine.end(), id) != mine.end())
    return fail(why, stio, "a variable-tail chain has a loop");
  mine.push_back(id);
  if (!s.strict) return stok;
  if (s.taken.size() < s.src.npages) s.taken.resize(s.src.npages);
  uint64_t& word = s.taken[phys][f / 64];
  uint64_t bit = uint64_t{1} << (f % 64);
  if (word & bit) return fail(why, stio, "a variable-tail chain has a loop");
  word |= bit;
  return stok;
}

// Appends the variable tail that the 4-byte pointer ptr starts: page bits
// 16-23, 0-7, 8-15, then the fragment number; page FFFFFF ends the tail.
int readtail(State& s, const uint8_t* ptr, std::vector<uint8_t>& out, std::string& why) {
  uint8_t next[4];
  std::copy(ptr, ptr + tailptrsize, next);
  std::vector<uint64_t> mine;
  for (;;) {
    uint32_t page = static_cast<uint32_t>(next[0]) << 16 | next[2] << 8 | next[1];
    if (page == nopage) return stok;
    uint32_t phys = 0, off = 0, len = 0, f = next[3];
    if (int st = resolvepage(s, page, ptvar, phys, why)) return st;
    const uint8_t* pg = nullptr;
    if (int st = s.src.page(phys, pg, why)) return st;
    if (int st = fragment(s, pg, f, off, len, why)) return st;
    if (int st = takefragment(s, mine, phys, f, why)) return st;
    // 6.x fragments all start with the next pointer; pre-6 ones only when
    // bit 15 of their table entry is set.
    int chained = s.h.form == formv6 || (get16(pg + s.src.ps - 2 - 2 * f) & fragchained);
    if (chained && len < tailptrsize) return fail(why, stio, "a variable-tail fragment is too short");
    uint32_t skip = chained ? tailptrsize : 0;
    out.insert(out.end(), pg + off + skip, pg + off + len);
    if (!chained) return stok;
    std::copy(pg + off, pg + off + tailptrsize, next);
  }
}

// Truncated records: appends the stored count of trailing blanks (unverified place).
int restoreblanks(State& s, const uint8_t* slot, std::vector<uint8_t>& out, std::string& why) {
  uint16_t n = get16(slot + s.sl.blanks);
  if (s.strict) {
    if (n > s.blankbudget) return fail(why, stio, "the blank counts of truncated records are implausible");
    s.blankbudget -= n;
  }
  out.insert(out.end(), n, ' ');
  return stok;
}

// The physical page of position page number `number`: 1 found, 0 when no
// data page has that number, -1 on damage (why says).
int physof(State& s, uint32_t number, uint32_t& phys, std::string& why) {
  if (s.h.form == formpre6) {
    if (number == 0 || number >= s.src.npages) return 0;
    phys = number;
    return 1;
  }
  uint8_t type = 0;
  if (pageentry(s, number, phys, type, why)) return -1;
  return type == ptdata && phys != nopage ? 1 : 0;
}

// Slot index of pos on its page, or -1 when pos is not a slot start.
int64_t slotindex(const State& s, uint32_t pos) {
  uint32_t off = pos % s.src.ps;
  if (off < pageheader || (off - pageheader) % s.h.physlen) return -1;
  uint32_t i = (off - pageheader) / s.h.physlen;
  return i < s.slots ? i : -1;
}

// The last page number positions can have.
uint32_t lastnumber(const State& s) { return s.h.form == formpre6 ? s.src.npages - 1 : s.pm.count; }

// The next (dir 1) or previous (dir -1) page number after `number` that is
// a data page, into next (0 when there is none); returns a status.
int nextpage(State& s, uint32_t number, int dir, uint32_t& next, std::string& why) {
  next = 0;
  int64_t n = static_cast<int64_t>(number) + dir;
  for (; n >= 1 && n <= static_cast<int64_t>(lastnumber(s)); n += dir) {
    uint32_t phys = 0;
    int got = physof(s, static_cast<uint32_t>(n), phys, why);
    if (got < 0) return stio;
    if (got) return next = static_cast<uint32_t>(n), stok;
  }
  return stok;
}

}  // namespace

// Pre-6: collects the free chain that starts at FCR 0x10 (read past the
// page cache, which keeps the pages of records read).
int collectfree(State& s, std::string& why) {
  if (s.h.form != formpre6 || s.freeread) return stok;
  std::vector<uint32_t> seen;
  std::vector<int8_t> datapage;
  if (s.h.freechain != none32) datapage.assign(s.src.npages, -1);
  for (uint32_t addr = s.h.freechain; addr != none32;) {
    // A deleted slot holds the next address in its first 4 bytes.
    if (addr > s.src.size - 4) return fail(why, stio, "the free-record chain points outside the file");
    if (!isslot(s, addr, datapage, why)) return fail(why, stio, "the free-record chain names no record slot");
    if (seen.size() > s.src.size / s.h.physlen) return fail(why, stio, "the free-record chain has a loop");
    seen.push_back(addr);
    uint8_t next[4];
    if (int st = s.src.readat(addr, sizeof next, next, why)) return st;
    addr = swapped(next);
  }
  std::sort(seen.begin(), seen.end());
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
    return fail(why, stio, "the free-record chain has a loop");
  s.freed = std::move(seen);
  s.freeread = 1;
  return stok;
}

// A slot holds a record: 6.x a usage count other than 0; pre-6 not on the
// free chain and not all zero (never used).
int slotlive(const State& s, const uint8_t* slot, uint32_t pos) {
  if (s.h.form == formv6) return get16(slot) != 0;
  if (std::binary_search(s.freed.begin(), s.freed.end(), pos)) return 0;
  return !std::all_of(slot, slot + s.h.physlen, [](uint8_t b) { return b == 0; });
}

}  // namespace legacy::detail

namespace legacy {

using namespace detail;

int Reader::record(uint32_t pos, std::vector<uint8_t>& out, std::string& why) {
  out.clear();
  uint32_t phys = 0;
  int got = physof(*s, pos / s->src.ps, phys, why);
  if (got < 0) return stio;
  if (!got || slotindex(*s, pos) < 0) return stbadaddr;
  if (int st = collectfree(*s, why)) return st;
  const uint8_t* pg = nullptr;
  if (int st = s->src.page(phys, pg, why)) return st;
  int data = checkdatapage(*s, pg, pos / s->src.ps, why);
  if (data == stio) return stio;
  const uint8_t* slot0 = pg + pos % s->src.ps;
  if (!data || !slotlive(*s, slot0, pos)) return stbadaddr;
  // The slot is copied: reading the tail may reuse the cached page.
  std::vector<uint8_t> slot(slot0, slot0 + s->h.physlen);
  out.assign(slot.begin() + s->sl.data, slot.begin() + s->sl.data + s->h.reclen);
  if (s->sl.tail >= 0) {
    if (int st = readtail(*s, slot.data() + s->sl.tail, out, why)) return out.clear(), st;
    // The tail lies on other pages than the slot: the record is of one state
    // of the file only if the slot and the control record did not change
    // while it was read.
    std::vector<uint8_t> again(slot.size());
    Stamp now;
    if (s->src.readat(static_cast<uint64_t>(phys) * s->src.ps + pos % s->src.ps, again.size(), again.data(), why) ||
        again != slot || currentstamp(now, why) || !(now == stamp()))
      return out.clear(), fail(why, stio, "the file changed while a record was read");
  }
  if (s->sl.blanks >= 0)
    if (int st = restoreblanks(*s, slot.data(), out, why)) return out.clear(), st;
  return stok;
}

int Reader::step(uint32_t from, int dir, uint32_t& pos, std::string& why) {
  if (int st = collectfree(*s, why)) return st;
  const uint32_t ps = s->src.ps;
  const int64_t lastslot = static_cast<int64_t>(s->slots) - 1;
  uint32_t number = 0, phys = 0;
  int64_t slot = 0;
  if (from == 0) {
    if (int st = nextpage(*s, dir > 0 ? 0 : lastnumber(*s) + 1, dir, number, why)) return st;
    slot = dir > 0 ? 0 : lastslot;
  } else {
    number = from / ps;
    int64_t at = slotindex(*s, from);
    if (at < 0) {
      // Not a slot start: the nearest slot on that side.
      uint32_t off = from % ps;
      at = off < pageheader ? -1 : static_cast<int64_t>((off - pageheader) / s->h.physlen);
      slot = dir > 0 ? at + 1 : at;
    } else {
      slot = at + dir;
    }
    int got = physof(*s, number, phys, why);
    if (got < 0) return stio;
    if (!got) {
      if (int st = nextpage(*s, number, dir, number, why)) return st;
      slot = dir > 0 ? 0 : lastslot;
    }
  }
  while (number != 0) {
    const uint8_t* pg = nullptr;
    if (physof(*s, number, phys, why) < 0) return stio;
    if (int st = s->src.page(phys, pg, why)) return st;
    int data = checkdatapage(*s, pg, number, why);
    if (data == stio) return stio;
    for (; data && slot >= 0 && slot <= lastslot; slot += dir) {
      uint32_t off = pageheader + static_cast<uint32_t>(slot) * s->h.physlen;
      uint64_t p = static_cast<uint64_t>(number) * ps + off;
      if (p >= none32) return fail(why, stio, "a record lies beyond the addressable range");
      if (slotlive(*s, pg + off, static_cast<uint32_t>(p))) return pos = static_cast<uint32_t>(p), stok;
    }
    if (int st = nextpage(*s, number, dir, number, why)) return st;
    slot = dir > 0 ? 0 : lastslot;
  }
  return steof;
}

}  // namespace legacy
