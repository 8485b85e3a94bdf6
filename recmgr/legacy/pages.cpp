// Locating pages: the data pages of a pre-6 file by their header bit, the
// pages of a 6.x file only through the current page allocation table (PAT),
// so that stale shadow copies are never read; and the ACS pages.
#include <cstring>
#include <string>
#include <utility>

#include "recmgr/legacy/internal.h"

namespace legacy::detail {
namespace {

// The logical page number a 6.x page header carries.
uint32_t headerlogical(const uint8_t* pg) { return static_cast<uint32_t>(pg[0]) << 16 | u16(pg + 2); }

// 1 when physical page pg exists and carries the PAT signature.
int ispat(const Image& im, uint64_t pg) {
  return pg < im.npages && im.page(static_cast<uint32_t>(pg))[0] == 'P' &&
         im.page(static_cast<uint32_t>(pg))[1] == 'P';
}

// The current copy of PAT pair k: the one with the higher u16 usage count (the
// count's width is unconfirmed; the low word decides in known files). -1 when
// neither copy is a PAT page, -2 when the pair lies beyond the end of the file.
int64_t currentpat(const Image& im, uint64_t k) {
  uint64_t a = 2 + k * (im.ps / 4), b = a + 1;
  if (a >= im.npages) return -2;
  int va = ispat(im, a), vb = ispat(im, b);
  if (va && vb) {
    uint16_t ca = u16(im.page(static_cast<uint32_t>(a)) + 4);
    uint16_t cb = u16(im.page(static_cast<uint32_t>(b)) + 4);
    return cb > ca ? static_cast<int64_t>(b) : static_cast<int64_t>(a);
  }
  if (va) return static_cast<int64_t>(a);
  if (vb) return static_cast<int64_t>(b);
  return -1;
}

// Pre-6: every physical page after the FCR whose usage word has bit 15 set
// (the header's page count equals the file's pages; a larger one was refused).
void mappre6(const Image& im, PageMap& pm) {
  for (uint32_t pg = 1; pg < im.npages; pg++)
    if (im.page(pg)[5] & 0x80) pm.data.push_back({pg, pg});
}

// Checks a live 6.x page of type D, V or A against its PAT entry and records
// it. The page carries its own logical number, so no two entries can both
// pass for one physical page.
int takepage(const Image& im, PageMap& pm, uint32_t logical, uint32_t phys, uint8_t type,
             std::string& why) {
  const uint8_t* pg = im.page(phys);
  if (pg[1] != type || headerlogical(pg) != logical)
    return fail(why, stdamaged, "page " + std::to_string(phys) + " does not match its page table entry");
  if (type == ptdata) pm.data.push_back({phys, logical});
  pm.phys.back() = phys;
  return stok;
}

// One PAT entry for logical page L in the given PAT page.
int mapentry(const Image& im, PageMap& pm, uint32_t L,
             const uint8_t* pat, uint32_t entries, std::string& why) {
  const uint8_t* e = pat + 4 + 4 * ((L - 1) % entries + 1);
  uint32_t phys = static_cast<uint32_t>(e[0]) << 16 | u16(e + 2);
  uint8_t type = e[1];
  pm.phys.push_back(nopage);
  pm.type.push_back(type);
  // Free and shadow entries, and entries past the end of the file, hold nothing live.
  if (type == 0 || phys == nopage || phys >= im.npages) return stok;
  if (type != ptdata && type != ptvar && type != ptacs) {
    pm.phys.back() = phys;
    return stok;
  }
  return takepage(im, pm, L, phys, type, why);
}

// 6.x: logical pages 1 to the FCR page count (included) through the current PAT copies.
int mapv6(const Image& im, const Header& h, PageMap& pm, std::string& why) {
  const uint32_t entries = im.ps / 4 - 2;
  pm.phys.assign(1, nopage);
  pm.type.assign(1, 0);
  int64_t pat = -1;
  uint64_t pair = UINT64_MAX;
  for (uint64_t L = 1; L <= h.pagecount; L++) {
    uint64_t k = (L - 1) / entries;
    if (k != pair) {
      pair = k;
      pat = currentpat(im, k);
      if (pat == -2) break;  // no PAT pages this far: the file ends here
      if (pat == -1) return fail(why, stdamaged, "page allocation table " + std::to_string(k) + " is damaged");
    }
    if (int st = mapentry(im, pm, static_cast<uint32_t>(L), im.page(static_cast<uint32_t>(pat)), entries, why))
      return st;
  }
  return stok;
}

// The 265-byte ACS block of a page whose byte 6 is 0xAC.
int takeacs(const Image& im, uint32_t phys, Acs& acs, std::string& why) {
  const uint8_t* pg = im.page(phys);
  if (pg[6] != 0xAC) return fail(why, stdamaged, "the alternate collating sequence page is damaged");
  std::memcpy(acs.data(), pg + 6, acs.size());
  return stok;
}

// Pre-6: page 1 holds the ACS when its header is 00 00 01 00 00 00 and byte 6 is 0xAC.
int acspre6(const Image& im, File& out, std::string& why) {
  static const uint8_t head[6] = {0, 0, 1, 0, 0, 0};
  if (im.npages < 2 || std::memcmp(im.page(1), head, 6) != 0)
    return fail(why, stdamaged, "a key uses an alternate collating sequence the file does not hold");
  Acs acs;
  if (int st = takeacs(im, 1, acs, why)) return st;
  out.acs.push_back(acs);
  for (auto& k : out.keys)
    for (auto& s : k.segs)
      if (s.flags & kfacs) s.acs = 0;
  return stok;
}

// 6.x: the ACS index for a logical ACS page, reading the page on first use.
int acsindex(const Image& im, const Header& h, const PageMap& pm, uint32_t page,
             std::vector<std::pair<uint32_t, int>>& seen, File& out, int16_t& index, std::string& why) {
  for (auto& [p, i] : seen)
    if (p == page) return index = static_cast<int16_t>(i), stok;
  uint32_t phys = 0;
  if (int st = resolvepage(im, h, pm, page, ptacs, phys, why)) return st;
  Acs acs;
  if (int st = takeacs(im, phys, acs, why)) return st;
  index = static_cast<int16_t>(out.acs.size());
  seen.emplace_back(page, index);
  out.acs.push_back(acs);
  return stok;
}

// 6.x: the first live ACS page in logical order (0 when there is none).
uint32_t firstacs(const PageMap& pm) {
  for (uint32_t L = 1; L < pm.type.size(); L++)
    if (pm.type[L] == ptacs && pm.phys[L] != nopage) return L;
  return 0;
}

}  // namespace

// Finds the data pages (and for 6.x the logical page map).
int mappages(const Image& im, const Header& h, PageMap& pm, std::string& why) {
  if (h.form == fmtpre6) return mappre6(im, pm), stok;
  return mapv6(im, h, pm, why);
}

// Physical page of a page named by a tail pointer or a key's ACS reference.
int resolvepage(const Image& im, const Header& h, const PageMap& pm, uint32_t page,
                uint8_t type, uint32_t& phys, std::string& why) {
  if (h.form == fmtpre6) {
    if (page == 0 || page >= im.npages)
      return fail(why, stdamaged, "a page pointer points outside the file");
    if (type == ptvar && (im.page(page)[5] & 0x80))
      return fail(why, stdamaged, "a variable-tail pointer names a data page");
    phys = page;
    return stok;
  }
  if (page == 0 || page >= pm.phys.size())
    return fail(why, stdamaged, "a page pointer points outside the file");
  if (pm.type[page] != type || pm.phys[page] == nopage)
    return fail(why, stdamaged, "a page pointer names a page of the wrong kind");
  phys = pm.phys[page];
  return stok;
}

// Fills out.acs and the segments' ACS indices.
int readacs(const Image& im, const Header& h, const PageMap& pm, File& out, std::string& why) {
  int any = 0;
  for (const auto& k : out.keys)
    for (const auto& s : k.segs) any |= (s.flags & kfacs) != 0;
  if (!any) return stok;
  if (h.form == fmtpre6) return acspre6(im, out, why);
  std::vector<std::pair<uint32_t, int>> seen;
  uint32_t deflt = firstacs(pm);
  for (size_t k = 0; k < out.keys.size(); k++)
    for (size_t j = 0; j < out.keys[k].segs.size(); j++) {
      Segment& s = out.keys[k].segs[j];
      if (!(s.flags & kfacs)) continue;
      uint32_t page = h.keys[k][j].acspage ? h.keys[k][j].acspage : deflt;
      if (page == 0) return fail(why, stdamaged, "a key uses an alternate collating sequence the file does not hold");
      if (int st = acsindex(im, h, pm, page, seen, out, s.acs, why)) return st;
    }
  return stok;
}

}  // namespace legacy::detail
