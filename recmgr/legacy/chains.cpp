// Linked-duplicate chains: every record of a linked key points at the
// previous and the next record with the same value (insertion order). The
// chains are checked link by link and walked from their heads into ranks.
#include <algorithm>
#include <string>

#include "recmgr/legacy/internal.h"

namespace legacy::detail {
namespace {

// Index of the record at position pos, -1 when no record is there.
int64_t findrecord(const File& f, uint32_t pos) {
  auto it = std::lower_bound(f.records.begin(), f.records.end(), pos,
                             [](const Record& r, uint32_t p) { return r.pos < p; });
  if (it == f.records.end() || it->pos != pos) return -1;
  return it - f.records.begin();
}

// Resolves a duplicate pointer; fails when it leads nowhere.
int resolvelink(const Image& im, const File& f, uint32_t ptr, int64_t& index, std::string& why) {
  index = findrecord(f, ptr);
  if (index >= 0) return stok;
  if (ptr >= im.n) return fail(why, stdamaged, "a duplicate chain points outside the file");
  return fail(why, stdamaged, "a duplicate chain points at no record");
}

// Checks that each link of linked key j is answered by the link back.
int checklinks(const Image& im, const File& f, const std::vector<uint32_t>& links, int j, std::string& why) {
  const size_t nl = static_cast<size_t>(f.nlinked);
  for (size_t r = 0; r < f.records.size(); r++) {
    uint32_t prev = links[(r * nl + j) * 2], next = links[(r * nl + j) * 2 + 1];
    int64_t o = 0;
    if (next != none32) {
      if (int st = resolvelink(im, f, next, o, why)) return st;
      if (links[(static_cast<size_t>(o) * nl + j) * 2] != f.records[r].pos)
        return fail(why, stdamaged, "a duplicate chain is broken");
    }
    if (prev != none32) {
      if (int st = resolvelink(im, f, prev, o, why)) return st;
      if (links[(static_cast<size_t>(o) * nl + j) * 2 + 1] != f.records[r].pos)
        return fail(why, stdamaged, "a duplicate chain is broken");
    }
  }
  return stok;
}

// Walks every chain of linked key j from its head and numbers its records.
int rankchains(File& f, const std::vector<uint32_t>& links, int j, std::string& why) {
  const size_t nl = static_cast<size_t>(f.nlinked), n = f.records.size();
  std::vector<uint8_t> done(n, 0);
  for (size_t head = 0; head < n; head++) {
    if (links[(head * nl + j) * 2] != none32) continue;
    uint32_t rank = 0;
    for (int64_t cur = static_cast<int64_t>(head); cur >= 0;) {
      size_t c = static_cast<size_t>(cur);
      if (done[c]) return fail(why, stdamaged, "a duplicate chain has a loop");
      done[c] = 1;
      f.ranks[c * nl + j] = rank++;
      uint32_t next = links[(c * nl + j) * 2 + 1];
      cur = next == none32 ? -1 : findrecord(f, next);
    }
  }
  // Records never reached from a head sit on a closed ring.
  if (std::find(done.begin(), done.end(), 0) != done.end())
    return fail(why, stdamaged, "a duplicate chain has a loop");
  return stok;
}

}  // namespace

// Follows the duplicate chains and fills out.ranks.
int linkchains(const Image& im, File& out, const std::vector<uint32_t>& links, std::string& why) {
  out.ranks.assign(out.records.size() * static_cast<size_t>(out.nlinked), 0);
  for (int j = 0; j < out.nlinked; j++) {
    if (int st = checklinks(im, out, links, j, why)) return st;
    if (int st = rankchains(out, links, j, why)) return st;
  }
  return stok;
}

}  // namespace legacy::detail

namespace legacy {

// Place of record i in its duplicate chain of key k (0 without chains).
uint32_t rank(const File& f, size_t i, int k) {
  if (k < 0 || static_cast<size_t>(k) >= f.keys.size() || i >= f.records.size()) return 0;
  int j = f.keys[static_cast<size_t>(k)].linked;
  if (j < 0) return 0;
  return f.ranks[i * static_cast<size_t>(f.nlinked) + static_cast<size_t>(j)];
}

// Indices of all records by rank in key k, then by position.
std::vector<uint32_t> keyorder(const File& f, int k) {
  std::vector<uint32_t> order(f.records.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return rank(f, a, k) < rank(f, b, k); });
  return order;
}

}  // namespace legacy
