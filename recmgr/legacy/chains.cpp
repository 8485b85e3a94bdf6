// Linked-duplicate chains: every record of a linked key points at the
// previous and the next record with the same value (insertion order). The
// chains are checked link by link and walked from their heads into ranks.
#include <algorithm>
#include <string>
#include <vector>

#include "recmgr/legacy/internal.h"

namespace legacy {

using recmgr::fail;
using detail::none32;

namespace {

// Finds records by position: the positions are sorted, so a table of where
// each page's records begin narrows every search to one page.
struct Finder {
  const std::vector<uint32_t>& pos;
  uint32_t ps;
  std::vector<uint32_t> first;  // index of the first record on page p (and one past the last page)

  Finder(const std::vector<uint32_t>& p, uint32_t pagesize) : pos(p), ps(pagesize ? pagesize : 1) {
    size_t pages = pos.empty() ? 1 : pos.back() / ps + 2;
    first.assign(pages, 0);
    size_t i = 0;
    for (size_t pg = 0; pg < pages; pg++) {
      while (i < pos.size() && pos[i] / ps < pg) i++;
      first[pg] = static_cast<uint32_t>(i);
    }
  }

  // Index of the record at position p, -1 when no record is there.
  int64_t find(uint32_t p) const {
    size_t pg = p / ps;
    if (pg + 1 >= first.size()) return -1;
    auto b = pos.begin() + first[pg], e = pos.begin() + first[pg + 1];
    auto it = std::lower_bound(b, e, p);
    if (it == e || *it != p) return -1;
    return it - pos.begin();
  }
};

// Checks that each link is answered by the link back.
int checklinks(const Finder& fd, const std::vector<uint32_t>& links, std::string& why) {
  const std::vector<uint32_t>& pos = fd.pos;
  for (size_t r = 0; r < pos.size(); r++) {
    uint32_t prev = links[2 * r], next = links[2 * r + 1];
    if (next != none32) {
      int64_t o = fd.find(next);
      if (o < 0) return fail(why, stio, "a duplicate chain points at no record");
      if (links[2 * static_cast<size_t>(o)] != pos[r]) return fail(why, stio, "a duplicate chain is broken");
    }
    if (prev != none32) {
      int64_t o = fd.find(prev);
      if (o < 0) return fail(why, stio, "a duplicate chain points at no record");
      if (links[2 * static_cast<size_t>(o) + 1] != pos[r]) return fail(why, stio, "a duplicate chain is broken");
    }
  }
  return stok;
}

}  // namespace

int chainranks(const std::vector<uint32_t>& pos, const std::vector<uint32_t>& links, uint32_t pagesize,
               std::vector<uint32_t>& rank, std::string& why) {
  const size_t n = pos.size();
  if (links.size() != 2 * n) return fail(why, stio, "the duplicate links do not match the records");
  Finder fd(pos, pagesize);
  if (int st = checklinks(fd, links, why)) return st;
  rank.assign(n, 0);
  std::vector<uint8_t> done(n, 0);
  for (size_t head = 0; head < n; head++) {
    if (links[2 * head] != none32) continue;
    uint32_t r = 0;
    for (int64_t cur = static_cast<int64_t>(head); cur >= 0;) {
      size_t c = static_cast<size_t>(cur);
      if (done[c]) return fail(why, stio, "a duplicate chain has a loop");
      done[c] = 1;
      rank[c] = r++;
      uint32_t next = links[2 * c + 1];
      cur = next == none32 ? -1 : fd.find(next);
    }
  }
  // Records never reached from a head sit on a closed ring.
  if (std::find(done.begin(), done.end(), 0) != done.end())
    return fail(why, stio, "a duplicate chain has a loop");
  return stok;
}

}  // namespace legacy
