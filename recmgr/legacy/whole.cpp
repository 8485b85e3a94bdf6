// Whole reads of a legacy file (tests and whole-file tools): one pass for
// the positions and duplicate links, every record read in turn, the chains
// ranked.
#include <algorithm>
#include <string>
#include <vector>

#include "recmgr/legacy/internal.h"

namespace legacy {

using recmgr::fail;

namespace {

// The pass and the record reads of a whole read.
int readall(Reader& rd, File& out, std::string& why) {
  static_cast<Layout&>(out) = rd.layout();
  rd.strict();
  const size_t nl = static_cast<size_t>(out.nlinked);
  std::vector<uint32_t> pos, links;
  int st = rd.scan([&](uint32_t p, const uint8_t*, const uint32_t* l) {
    pos.push_back(p);
    links.insert(links.end(), l, l + 2 * nl);
    return stok;
  }, why);
  if (st) return st;
  std::vector<uint8_t> rec;
  for (uint32_t p : pos) {
    if ((st = rd.record(p, rec, why))) return st == stbadaddr ? fail(why, stio, "a record vanished") : st;
    out.records.push_back({p, static_cast<uint32_t>(out.bytes.size()), static_cast<uint32_t>(rec.size())});
    out.bytes.insert(out.bytes.end(), rec.begin(), rec.end());
  }
  out.ranks.assign(pos.size() * nl, 0);
  for (size_t j = 0; j < nl; j++) {
    std::vector<uint32_t> kl(2 * pos.size()), rank;
    for (size_t r = 0; r < pos.size(); r++) kl[2 * r] = links[(r * nl + j) * 2], kl[2 * r + 1] = links[(r * nl + j) * 2 + 1];
    if ((st = chainranks(pos, kl, out.pagesize, rank, why))) return st;
    for (size_t r = 0; r < pos.size(); r++) out.ranks[r * nl + j] = rank[r];
  }
  return stok;
}

}  // namespace

int read(const char* path, File& out, std::string& why) {
  out = File{};
  Reader rd;
  int st = rd.open(path, why);
  if (st == stok) st = readall(rd, out, why);
  if (st) out = File{};
  return st;
}

int readimage(const uint8_t* data, size_t n, File& out, std::string& why) {
  out = File{};
  Reader rd;
  int st = rd.openimage(data, n, why);
  if (st == stok) st = readall(rd, out, why);
  if (st) out = File{};
  return st;
}

const uint8_t* recdata(const File& f, size_t i) { return f.bytes.data() + f.records[i].start; }

uint32_t rank(const File& f, size_t i, int k) {
  if (k < 0 || static_cast<size_t>(k) >= f.keys.size() || i >= f.records.size()) return 0;
  int j = f.keys[static_cast<size_t>(k)].linked;
  if (j < 0) return 0;
  return f.ranks[i * static_cast<size_t>(f.nlinked) + static_cast<size_t>(j)];
}

std::vector<uint32_t> keyorder(const File& f, int k) {
  std::vector<uint32_t> order(f.records.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = static_cast<uint32_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return rank(f, a, k) < rank(f, b, k); });
  return order;
}

}  // namespace legacy
