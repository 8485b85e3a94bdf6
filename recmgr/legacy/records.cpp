// Records from the data pages: live slots, the pre-6 free chain, variable
// tails reassembled from their fragments, truncated blanks restored, and the
// header's record count checked.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "recmgr/legacy/internal.h"

namespace legacy::detail {
namespace {

// Everything one pass over the data pages needs.
struct Pass {
  const Image& im;
  const Header& h;
  const PageMap& pm;
  File& out;
  std::vector<uint32_t>& links;
  std::string& why;
  SlotLayout sl{};
  int nlinked = 0;
  uint32_t slots = 0;                          // slots per data page
  std::unordered_set<uint32_t> freed;          // pre-6: positions on the free chain
  std::vector<std::array<uint64_t, 4>> frags;  // per physical page: fragments already taken
  uint64_t blankbudget = 0;                    // bound on restored blanks over the file
};

// Pre-6: 1 when the file offset is the start of a slot on a data page.
int isslot(const Pass& ps, uint32_t addr) {
  uint32_t pg = addr / ps.im.ps, off = addr % ps.im.ps;
  if (pg == 0 || pg >= ps.im.npages || !(ps.im.page(pg)[5] & 0x80) || off < 6) return 0;
  return (off - 6) % ps.h.physlen == 0 && (off - 6) / ps.h.physlen < ps.slots;
}

// Pre-6: collects the free chain that starts at FCR 0x10.
int collectfree(Pass& ps) {
  for (uint32_t addr = ps.h.freechain; addr != none32;) {
    // A deleted slot holds the next address in its first 4 bytes.
    if (addr > ps.im.n - 4) return fail(ps.why, stdamaged, "the free-record chain points outside the file");
    if (!isslot(ps, addr)) return fail(ps.why, stdamaged, "the free-record chain names no record slot");
    if (!ps.freed.insert(addr).second) return fail(ps.why, stdamaged, "the free-record chain has a loop");
    addr = swapped(ps.im.p + addr);
  }
  return stok;
}

// Offset and length of fragment f's bytes on a variable page: the fragment
// table grows down from the page end, and a fragment ends where the next
// fragment in use (f + 1, f + 2, ...) begins.
int fragment(const Pass& ps, const uint8_t* pg, uint32_t f, uint32_t& off, uint32_t& len) {
  int64_t at = static_cast<int64_t>(ps.im.ps) - 2 - 2 * static_cast<int64_t>(f);
  if (at < 6) return fail(ps.why, stdamaged, "a variable-tail pointer names no fragment");
  uint16_t e = u16(pg + at);
  if (e == 0xFFFF) return fail(ps.why, stdamaged, "a variable-tail pointer names a deleted fragment");
  off = e & 0x7FFF;
  if (off < 6 || off > at) return fail(ps.why, stdamaged, "a variable page's fragment table is damaged");
  for (uint32_t g = f + 1; g <= 256; g++) {
    int64_t gat = static_cast<int64_t>(ps.im.ps) - 2 - 2 * static_cast<int64_t>(g);
    if (gat < 6 || gat < off) break;
    uint16_t ge = u16(pg + gat);
    if (ge == 0xFFFF) continue;
    uint32_t end = ge & 0x7FFF;
    if (end < off || end > gat) break;
    len = end - off;
    return stok;
  }
  return fail(ps.why, stdamaged, "a variable page's fragment table is damaged");
}

// Marks fragment f of physical page phys as taken; a second use is a loop
// (or two records sharing one tail).
int takefragment(Pass& ps, uint32_t phys, uint32_t f) {
  uint64_t& word = ps.frags[phys][f / 64];
  uint64_t bit = uint64_t{1} << (f % 64);
  if (word & bit) return fail(ps.why, stdamaged, "a variable-tail chain has a loop");
  word |= bit;
  return stok;
}

// Appends the variable tail that the 4-byte pointer at ptr starts: page bits
// 16-23, 0-7, 8-15, then the fragment number; page FFFFFF ends the tail.
int readtail(Pass& ps, const uint8_t* ptr) {
  uint8_t next[4];
  std::copy(ptr, ptr + 4, next);
  for (;;) {
    uint32_t page = static_cast<uint32_t>(next[0]) << 16 | next[2] << 8 | next[1];
    if (page == nopage) return stok;
    uint32_t phys = 0, off = 0, len = 0, f = next[3];
    if (int st = resolvepage(ps.im, ps.h, ps.pm, page, ptvar, phys, ps.why)) return st;
    const uint8_t* pg = ps.im.page(phys);
    if (int st = fragment(ps, pg, f, off, len)) return st;
    if (int st = takefragment(ps, phys, f)) return st;
    // 6.x fragments all start with the next pointer; pre-6 ones only when
    // bit 15 of their table entry is set.
    int chained = ps.h.form == fmtv6 || (u16(pg + ps.im.ps - 2 - 2 * f) & 0x8000);
    if (chained && len < 4) return fail(ps.why, stdamaged, "a variable-tail fragment is too short");
    uint32_t skip = chained ? 4 : 0;
    ps.out.bytes.insert(ps.out.bytes.end(), pg + off + skip, pg + off + len);
    if (!chained) return stok;
    std::copy(pg + off, pg + off + 4, next);
  }
}

// Truncated records: appends the stored count of trailing blanks (unverified place).
int restoreblanks(Pass& ps, const uint8_t* slot) {
  uint16_t n = u16(slot + ps.sl.blanks);
  if (n > ps.blankbudget) return fail(ps.why, stdamaged, "the blank counts of truncated records are implausible");
  ps.blankbudget -= n;
  ps.out.bytes.insert(ps.out.bytes.end(), n, ' ');
  return stok;
}

// Takes the record in a live slot at position pos.
int takerecord(Pass& ps, const uint8_t* slot, uint32_t pos) {
  size_t start = ps.out.bytes.size();
  ps.out.bytes.insert(ps.out.bytes.end(), slot + ps.sl.data, slot + ps.sl.data + ps.h.reclen);
  if (ps.sl.tail >= 0)
    if (int st = readtail(ps, slot + ps.sl.tail)) return st;
  if (ps.sl.blanks >= 0)
    if (int st = restoreblanks(ps, slot)) return st;
  ps.out.records.push_back({pos, static_cast<uint32_t>(start), static_cast<uint32_t>(ps.out.bytes.size() - start)});
  for (int j = 0; j < ps.nlinked; j++) {
    ps.links.push_back(swapped(slot + ps.sl.dups + 8 * j));
    ps.links.push_back(swapped(slot + ps.sl.dups + 8 * j + 4));
  }
  return stok;
}

// 1 when a slot holds a record: 6.x a usage count other than 0; pre-6 not on
// the free chain and not all zero (never used).
int slotlive(const Pass& ps, const uint8_t* slot, uint32_t pos) {
  if (ps.h.form == fmtv6) return u16(slot) != 0;
  if (ps.freed.count(pos)) return 0;
  return !std::all_of(slot, slot + ps.h.physlen, [](uint8_t b) { return b == 0; });
}

// All slots of one data page.
int readpage(Pass& ps, const DataPage& dp) {
  const uint8_t* pg = ps.im.page(dp.phys);
  for (uint32_t i = 0; i < ps.slots; i++) {
    uint32_t off = 6 + i * ps.h.physlen;
    uint64_t pos = static_cast<uint64_t>(dp.number) * ps.im.ps + off;
    if (pos >= none32) return fail(ps.why, stdamaged, "a record lies beyond the addressable range");
    if (!slotlive(ps, pg + off, static_cast<uint32_t>(pos))) continue;
    // Live records past the header's count mean the count does not match.
    if (ps.out.records.size() == ps.h.nrecords)
      return fail(ps.why, stdamaged, "the data pages hold more records than the header counts");
    if (int st = takerecord(ps, pg + off, static_cast<uint32_t>(pos))) return st;
  }
  return stok;
}

}  // namespace

// Reads every live record of the data pages into out.
int readrecords(const Image& im, const Header& h, const PageMap& pm, File& out,
                std::vector<uint32_t>& links, std::string& why) {
  Pass ps{im, h, pm, out, links, why, {}, 0, 0, {}, {}, 0};
  ps.nlinked = out.nlinked;
  ps.sl = slotlayout(h.form, h.variable, h.truncate, h.reclen, ps.nlinked);
  ps.slots = (im.ps - 6) / h.physlen;
  ps.frags.assign(im.npages, {});
  ps.blankbudget = 4 * static_cast<uint64_t>(im.n) + 65536;
  if (h.form == fmtpre6)
    if (int st = collectfree(ps)) return st;
  uint64_t maxrecs = static_cast<uint64_t>(pm.data.size()) * ps.slots;
  out.records.reserve(static_cast<size_t>(std::min<uint64_t>(h.nrecords, maxrecs)));
  for (const DataPage& dp : pm.data)
    if (int st = readpage(ps, dp)) return st;
  if (out.records.size() != h.nrecords)
    return fail(why, stdamaged, "the header counts " + std::to_string(h.nrecords) + " records, the data pages hold " +
                                    std::to_string(out.records.size()));
  return stok;
}

}  // namespace legacy::detail
