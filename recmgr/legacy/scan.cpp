// The pass over the data pages: pages read in runs of consecutive physical
// pages (one pread per run, in position order), every live slot handed to
// the caller with its duplicate links, the header's record count checked.
#include <algorithm>
#include <string>
#include <vector>

#include "recmgr/legacy/internal.h"

namespace legacy {

using namespace detail;

namespace {

constexpr uint32_t runbytes = 1 << 18;  // bytes read at once

// One data page to visit: physical page and position page number.
struct Visitpage {
  uint32_t phys, number;
};

// The pages that may hold records, in position order.
int visitpages(State& s, std::vector<Visitpage>& out, std::string& why) {
  if (s.h.form == formpre6) {
    for (uint32_t pg = 1; pg < s.src.npages; pg++) out.push_back({pg, pg});
    return stok;
  }
  for (uint32_t L = 1; L <= s.pm.count; L++) {
    uint32_t phys = 0;
    uint8_t type = 0;
    if (int st = pageentry(s, L, phys, type, why)) return st;
    if (type == ptdata && phys != nopage) out.push_back({phys, L});
  }
  return stok;
}

// The slots of one data page.
int visitpage(const State& s, const uint8_t* pg, uint32_t number, uint32_t& count, std::vector<uint32_t>& links,
              const Visit& fn, std::string& why) {
  int data = checkdatapage(s, pg, number, why);
  if (data != 1) return data == 0 ? stok : stio;
  const int nl = s.lay.nlinked;
  for (uint32_t i = 0; i < s.slots; i++) {
    uint32_t off = pageheader + i * s.h.physlen;
    uint64_t pos = static_cast<uint64_t>(number) * s.src.ps + off;
    if (pos >= none32) return fail(why, stio, "a record lies beyond the addressable range");
    const uint8_t* slot = pg + off;
    if (!slotlive(s, slot, static_cast<uint32_t>(pos))) continue;
    // Live records past the header's count mean the count does not match.
    if (count == s.h.nrecords) return fail(why, stio, "the data pages hold more records than the header counts");
    count++;
    for (int j = 0; j < nl; j++) {
      links[2 * j] = swapped(slot + s.sl.dups + dupsize * j);
      links[2 * j + 1] = swapped(slot + s.sl.dups + dupsize * j + 4);
    }
    if (int st = fn(static_cast<uint32_t>(pos), slot + s.sl.data, links.data())) return st;
  }
  return stok;
}

}  // namespace

int Reader::scan(const Visit& fn, std::string& why) {
  if (int st = collectfree(*s, why)) return st;
  std::vector<Visitpage> pages;
  if (int st = visitpages(*s, pages, why)) return st;
  const uint32_t ps = s->src.ps, maxrun = std::max<uint32_t>(1, runbytes / ps);
  std::vector<uint8_t> buf(static_cast<size_t>(maxrun) * ps);
  std::vector<uint32_t> links(2 * static_cast<size_t>(s->lay.nlinked) + 1);
  uint32_t count = 0;
  for (size_t i = 0; i < pages.size();) {
    size_t n = 1;
    while (i + n < pages.size() && n < maxrun && pages[i + n].phys == pages[i].phys + n) n++;
    if (int st = s->src.readat(static_cast<uint64_t>(pages[i].phys) * ps, n * ps, buf.data(), why)) return st;
    for (size_t j = 0; j < n; j++)
      if (int st = visitpage(*s, buf.data() + j * ps, pages[i + j].number, count, links, fn, why)) return st;
    i += n;
  }
  if (count != s->h.nrecords)
    return fail(why, stio, "the header counts " + std::to_string(s->h.nrecords) + " records, the data pages hold " +
                                    std::to_string(count));
  return stok;
}

}  // namespace legacy
