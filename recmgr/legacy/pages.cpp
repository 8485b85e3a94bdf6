// Locating pages: the pages of a 6.x file only through the current page
// allocation table (PAT), so that stale shadow copies are never read; the
// data pages of a pre-6 file by their header bit; and the ACS pages.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "recmgr/legacy/internal.h"

namespace legacy::detail {
namespace {

// The logical page number a 6.x page header carries.
uint32_t headerlogical(const uint8_t* pg) { return static_cast<uint32_t>(pg[0]) << 16 | u16(pg + 2); }

// The current copy of PAT pair k, read into out: the one with the higher u16
// usage count (the count's width is unconfirmed; the low word decides in
// known files). 1 when read, 0 when neither copy is a PAT page, -1 when the
// pair lies beyond the end of the file, -2 on a read error.
int currentpat(Source& src, uint64_t k, std::vector<uint8_t>& out, std::string& why) {
  uint64_t a = 2 + k * (src.ps / 4), b = a + 1;
  if (a >= src.npages) return -1;
  std::vector<uint8_t> pa(src.ps), pb;
  if (src.readat(a * src.ps, src.ps, pa.data(), why)) return -2;
  int va = pa[0] == 'P' && pa[1] == 'P', vb = 0;
  if (b < src.npages) {
    pb.resize(src.ps);
    if (src.readat(b * src.ps, src.ps, pb.data(), why)) return -2;
    vb = pb[0] == 'P' && pb[1] == 'P';
  }
  if (va && vb) out = u16(pb.data() + patusage) > u16(pa.data() + patusage) ? std::move(pb) : std::move(pa);
  else if (va) out = std::move(pa);
  else if (vb) out = std::move(pb);
  else return 0;
  return 1;
}

// The entries of one PAT page for the logical pages of its group; entries
// past the end of the file, and free and shadow entries, hold nothing live.
std::vector<uint32_t> decodepat(const Source& src, const uint8_t* pat, uint32_t entries) {
  std::vector<uint32_t> out(entries);
  for (uint32_t i = 0; i < entries; i++) {
    const uint8_t* e = pat + 4 + patentrysize * (i + 1);
    uint32_t phys = static_cast<uint32_t>(e[0]) << 16 | u16(e + 2);
    uint8_t type = e[1];
    if (type == 0 || phys == nopage || phys >= src.npages) phys = nopage;
    out[i] = static_cast<uint32_t>(type) << 24 | phys;
  }
  return out;
}

// The 265-byte ACS block of a page whose byte 6 is 0xAC.
int takeacs(Source& src, uint32_t phys, Acs& acs, std::string& why) {
  const uint8_t* pg = nullptr;
  if (int st = src.page(phys, pg, why)) return st;
  if (pg[acsat] != acsmark) return fail(why, stdamaged, "the alternate collating sequence page is damaged");
  std::memcpy(acs.data(), pg + acsat, acs.size());
  return stok;
}

// Pre-6: page 1 holds the ACS when its header is 00 00 01 00 00 00 and byte 6 is 0xAC.
int acspre6(State& s, std::string& why) {
  static const uint8_t head[6] = {0, 0, 1, 0, 0, 0};
  const uint8_t* pg = nullptr;
  if (s.src.npages < 2 || s.src.page(1, pg, why) || std::memcmp(pg, head, 6) != 0)
    return fail(why, stdamaged, "a key uses an alternate collating sequence the file does not hold");
  Acs acs;
  if (int st = takeacs(s.src, 1, acs, why)) return st;
  s.lay.acs.push_back(acs);
  for (auto& k : s.lay.keys)
    for (auto& g : k.segs)
      if (g.flags & kfacs) g.acs = 0;
  return stok;
}

// 6.x: the ACS index for a logical ACS page, reading the page on first use.
int acsindex(State& s, uint32_t page, std::vector<std::pair<uint32_t, int>>& seen, int16_t& index,
             std::string& why) {
  for (auto& [p, i] : seen)
    if (p == page) return index = static_cast<int16_t>(i), stok;
  uint32_t phys = 0;
  if (int st = resolvepage(s, page, ptacs, phys, why)) return st;
  Acs acs;
  if (int st = takeacs(s.src, phys, acs, why)) return st;
  index = static_cast<int16_t>(s.lay.acs.size());
  seen.emplace_back(page, index);
  s.lay.acs.push_back(acs);
  return stok;
}

// 6.x: the first live ACS page in logical order (0 when there is none).
int firstacs(State& s, uint32_t& page, std::string& why) {
  page = 0;
  for (uint32_t L = 1; L <= s.pm.count; L++) {
    uint32_t phys = 0;
    uint8_t type = 0;
    if (int st = pageentry(s, L, phys, type, why)) return st;
    if (type == ptacs && phys != nopage) return page = L, stok;
  }
  return stok;
}

}  // namespace

// 6.x: logical pages 1 to the FCR page count (included), as far as PAT pairs
// fit in the file.
void mappages(const Source& src, const Header& h, PageMap& pm) {
  pm = PageMap{};
  if (h.form != fmtv6) return;
  pm.entries = src.ps / 4 - 2;
  const uint64_t stride = src.ps / 4;
  uint64_t pairs = src.npages > 2 ? (src.npages - 3) / stride + 1 : 0;
  pm.count = static_cast<uint32_t>(std::min<uint64_t>(h.pagecount, pairs * pm.entries));
  pm.groups.resize(static_cast<size_t>(pairs));
}

// 6.x: the entry of logical page L, reading its PAT pair on first use.
int pageentry(State& s, uint32_t L, uint32_t& phys, uint8_t& type, std::string& why) {
  phys = nopage;
  type = 0;
  if (L == 0 || L > s.pm.count) return stok;
  size_t k = (L - 1) / s.pm.entries;
  std::vector<uint32_t>& g = s.pm.groups[k];
  if (g.empty()) {
    std::vector<uint8_t> pat;
    int got = currentpat(s.src, k, pat, why);
    if (got == -2) return stdamaged;
    if (got != 1) return fail(why, stdamaged, "page allocation table " + std::to_string(k) + " is damaged");
    g = decodepat(s.src, pat.data(), s.pm.entries);
  }
  uint32_t e = g[(L - 1) % s.pm.entries];
  phys = e & nopage;
  type = static_cast<uint8_t>(e >> 24);
  return stok;
}

// Physical page of a page named by a tail pointer or a key's ACS reference.
// The page's own header is checked against what names it.
int resolvepage(State& s, uint32_t page, uint8_t type, uint32_t& phys, std::string& why) {
  const uint8_t* pg = nullptr;
  if (s.h.form == fmtpre6) {
    if (page == 0 || page >= s.src.npages)
      return fail(why, stdamaged, "a page pointer points outside the file");
    if (type == ptvar) {
      if (int st = s.src.page(page, pg, why)) return st;
      if (pg[phdatabyte] & phdatabit) return fail(why, stdamaged, "a variable-tail pointer names a data page");
    }
    phys = page;
    return stok;
  }
  if (page == 0 || page > s.pm.count)
    return fail(why, stdamaged, "a page pointer points outside the file");
  uint8_t t = 0;
  if (int st = pageentry(s, page, phys, t, why)) return st;
  if (t != type || phys == nopage)
    return fail(why, stdamaged, "a page pointer names a page of the wrong kind");
  if (int st = s.src.page(phys, pg, why)) return st;
  if (pg[1] != type || headerlogical(pg) != page)
    return fail(why, stdamaged, "page " + std::to_string(phys) + " does not match its page table entry");
  return stok;
}

// Whether a data page read for position page `number` is a live data page.
int checkdatapage(const State& s, const uint8_t* pg, uint32_t number, std::string& why) {
  if (s.h.form == fmtpre6) return (pg[phdatabyte] & phdatabit) ? 1 : 0;
  if (pg[1] != ptdata || headerlogical(pg) != number)
    return fail(why, stdamaged, "a data page does not match its page table entry");
  return 1;
}

// Fills s.lay.acs and the segments' ACS indices.
int readacs(State& s, std::string& why) {
  int any = 0;
  for (const auto& k : s.lay.keys)
    for (const auto& g : k.segs) any |= (g.flags & kfacs) != 0;
  if (!any) return stok;
  if (s.h.form == fmtpre6) return acspre6(s, why);
  std::vector<std::pair<uint32_t, int>> seen;
  uint32_t deflt = 0;
  if (int st = firstacs(s, deflt, why)) return st;
  for (size_t k = 0; k < s.lay.keys.size(); k++)
    for (size_t j = 0; j < s.lay.keys[k].segs.size(); j++) {
      Segment& g = s.lay.keys[k].segs[j];
      if (!(g.flags & kfacs)) continue;
      uint32_t page = s.h.keys[k][j].acspage ? s.h.keys[k][j].acspage : deflt;
      if (page == 0) return fail(why, stdamaged, "a key uses an alternate collating sequence the file does not hold");
      if (int st = acsindex(s, page, seen, g.acs, why)) return st;
    }
  return stok;
}

}  // namespace legacy::detail
