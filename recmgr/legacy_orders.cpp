// Key orders of a legacy file: built for the keys asked by one pass over the
// data pages, kept front coded, searched like the engine's index, and the
// distinct value counts Stat reports.
#include "recmgr/legacy_orders.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "recmgr/collate.h"
#include "recmgr/engine.h"
#include "recmgr/legacy/legacy.h"

namespace recmgr {

namespace {

// Unsigned LEB128 numbers in the codes.
void putnum(std::vector<uint8_t>& out, size_t v) {
  if (v < 0x80) return out.push_back(static_cast<uint8_t>(v));
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

size_t getnum(const uint8_t* p, size_t& off) {
  size_t v = 0;
  for (int shift = 0;; shift += 7) {
    uint8_t b = p[off++];
    v |= static_cast<size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}

// Bytes two images share at their start.
size_t shared(const std::string& a, const uint8_t* b, size_t bn) {
  const size_t n = std::min(a.size(), bn);
  const auto* p = reinterpret_cast<const uint8_t*>(a.data());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return i + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);  // little-endian loads
  }
  while (i < n && p[i] == b[i]) i++;
  return i;
}

// Front codes one image after the one in prev (the whole image when whole),
// then makes it prev.
void putimage(std::vector<uint8_t>& out, std::string& prev, const uint8_t* img, size_t n, int whole) {
  size_t same = whole ? 0 : shared(prev, img, n);
  if (!whole) putnum(out, same);
  putnum(out, n - same);
  out.insert(out.end(), img + same, img + n);
  prev.assign(reinterpret_cast<const char*>(img), n);
}

// Reads one code at off over img (the image before it, unless whole).
void getimage(const uint8_t* codes, size_t& off, std::string& img, int whole) {
  size_t same = whole ? 0 : getnum(codes, off);
  size_t rest = getnum(codes, off);
  img.resize(same);
  img.append(reinterpret_cast<const char*>(codes + off), rest);
  off += rest;
}

}  // namespace

ImageWalk::ImageWalk(const Order& ord, size_t i) : o(ord) {
  size_t b = i / Order::block;
  at = b * Order::block;
  off = o.starts[b];
  getimage(o.codes.data(), off, img, 1);
  while (at < i) next();
}

int ImageWalk::next() {
  if (++at >= o.size()) return 0;
  getimage(o.codes.data(), off, img, at % Order::block == 0);
  return 1;
}

void imageat(const Order& o, size_t i, std::string& out) { out = ImageWalk(o, i).image(); }

int64_t seqof(const Order& o, size_t i) {
  if (!o.dups) return 0;
  uint64_t r = 0;
  if (!o.rank.empty()) r = o.rank[i];
  else if (!o.firsts.empty()) r = i - *(std::upper_bound(o.firsts.begin(), o.firsts.end(), i) - 1);
  return static_cast<int64_t>(r << 32 | o.pos[i]);
}

int cmpimage(const uint8_t* a, size_t an, const uint8_t* b, size_t bn) {
  int c = std::memcmp(a, b, std::min(an, bn));
  if (c) return c;
  return an < bn ? -1 : an > bn ? 1 : 0;
}

namespace {

// Byte order of two images held in strings.
int cmpstr(const std::string& a, const std::string& b) {
  return cmpimage(reinterpret_cast<const uint8_t*>(a.data()), a.size(), reinterpret_cast<const uint8_t*>(b.data()),
                  b.size());
}

// Appends the entries of a sorted stream to an order, counting its distinct
// images; a key without duplicates that holds one image twice is damage.
struct OrderWriter {
  Order& o;
  std::string prev;
  std::vector<uint32_t>* groups;  // where each distinct image begins, when kept

  int add(const std::string& img, uint32_t pos) {
    const size_t i = o.pos.size();
    const int same = i > 0 && img == prev;
    if (same && !o.dups) return damaged("two records share a value of a unique key");
    if (!same) {
      o.unique++;
      if (groups) groups->push_back(static_cast<uint32_t>(i));
    }
    if (i % Order::block == 0) o.starts.push_back(static_cast<uint32_t>(o.codes.size()));
    if (img.size() > UINT32_MAX / 2 || o.codes.size() > UINT32_MAX / 2 - img.size())
      return damaged("a key order is too large");
    putimage(o.codes, prev, reinterpret_cast<const uint8_t*>(img.data()), img.size(), i % Order::block == 0);
    o.pos.push_back(pos);
    return stok;
  }
};

// Records of one key taken since the last run was written: their images as
// big-endian words (zero after the image's end, so that comparing the
// words, then the lengths, is the images' byte order), sorted by image then
// position when the chunk is full.
struct Chunk {
  struct Item {
    uint32_t off, words, len, pos;  // off: the first word
  };
  std::vector<uint64_t> words;
  std::vector<Item> items;

  void add(const std::string& img, uint32_t pos) {
    const size_t n = img.size(), nw = (n + 7) / 8;
    const uint32_t off = static_cast<uint32_t>(words.size());
    items.push_back({off, static_cast<uint32_t>(nw), static_cast<uint32_t>(n), pos});
    for (size_t i = 0; i < nw; i++) {
      uint64_t w = 0;
      std::memcpy(&w, img.data() + 8 * i, std::min<size_t>(8, n - 8 * i));
      words.push_back(__builtin_bswap64(w));
    }
  }

  // The bytes of item it into out (8 * it.words bytes).
  void image(const Item& it, uint8_t* out) const {
    for (uint32_t i = 0; i < it.words; i++) {
      uint64_t w = __builtin_bswap64(words[it.off + i]);
      std::memcpy(out + 8 * i, &w, 8);
    }
  }
};

// A sorted run: per entry its front code (after the entry before it) and
// then its position (4 bytes).
using Run = std::vector<uint8_t>;

constexpr size_t chunkitems = 16384;       // records sorted at once
constexpr size_t chunkwords = 1u << 17;    // or image words (1 MiB)

// Sorts a chunk into a new run and empties it.
void writerun(Chunk& c, std::vector<Run>& runs) {
  if (c.items.empty()) return;
  const uint64_t* w = c.words.data();
  std::sort(c.items.begin(), c.items.end(), [w](const Chunk::Item& x, const Chunk::Item& y) {
    const uint64_t *p = w + x.off, *q = w + y.off;
    for (uint32_t i = 0, n = std::min(x.words, y.words); i < n; i++)
      if (p[i] != q[i]) return p[i] < q[i];
    return x.len != y.len ? x.len < y.len : x.pos < y.pos;
  });
  Run run;
  run.reserve(c.items.size() * 8);
  std::string prev;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < c.items.size(); i++) {
    const Chunk::Item& it = c.items[i];
    if (bytes.size() < 8 * static_cast<size_t>(it.words)) bytes.resize(8 * static_cast<size_t>(it.words));
    c.image(it, bytes.data());
    putimage(run, prev, bytes.data(), it.len, i == 0);
    const uint8_t p[4] = {static_cast<uint8_t>(it.pos), static_cast<uint8_t>(it.pos >> 8),
                          static_cast<uint8_t>(it.pos >> 16), static_cast<uint8_t>(it.pos >> 24)};
    run.insert(run.end(), p, p + 4);
  }
  run.shrink_to_fit();
  runs.push_back(std::move(run));
  c.items.clear();
  c.words.clear();
}

// Reads a run one entry at a time.
struct RunReader {
  const Run* run;
  size_t off = 0;
  std::string img;
  uint32_t pos = 0;

  int next() {
    if (off >= run->size()) return 0;
    getimage(run->data(), off, img, off == 0);
    pos = get32(run->data() + off);
    off += 4;
    return 1;
  }
};

// Merges the runs (each sorted by image, then position) into the order.
int mergeruns(std::vector<Run>& runs, OrderWriter& w) {
  std::vector<RunReader> rs;
  for (const Run& r : runs) {
    rs.push_back({&r, 0, {}, 0});
    if (!rs.back().next()) rs.pop_back();
  }
  auto later = [](const RunReader& a, const RunReader& b) {
    int d = cmpstr(a.img, b.img);
    return d ? d > 0 : a.pos > b.pos;
  };
  // A heap of indices into rs, least entry at its top.
  std::vector<size_t> heap;
  for (size_t i = 0; i < rs.size(); i++) heap.push_back(i);
  auto hcmp = [&](size_t a, size_t b) { return later(rs[a], rs[b]); };
  std::make_heap(heap.begin(), heap.end(), hcmp);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), hcmp);
    RunReader& r = rs[heap.back()];
    if (int st = w.add(r.img, r.pos)) return st;
    if (r.next()) {
      std::push_heap(heap.begin(), heap.end(), hcmp);
    } else {
      heap.pop_back();
      Run().swap(runs[static_cast<size_t>(&r - rs.data())]);  // its room is not needed again
    }
  }
  for (Run& r : runs) Run().swap(r);
  return stok;
}

// One key being built during a pass.
struct Building {
  int k;
  const Key* key;
  Order* order;
  int linked;                  // link pair index, -1 when not linked
  std::vector<uint32_t> links; // linked keys: per record (previous, next)
  Chunk chunk;
  std::vector<Run> runs;
};

// Ranks of a linked key's entries from the chains of the pass, and each
// group of equal images put in chain order (the images of a group are
// equal, so their codes stay as they are). The entries hold the records'
// places in the pass until here, and get their positions.
int rankentries(Building& b, const std::vector<uint32_t>& allpos, const std::vector<uint32_t>& groups,
                uint32_t pagesize) {
  std::vector<uint32_t> rank;
  std::string why;
  if (legacy::chainranks(allpos, b.links, pagesize, rank, why) != stok) return damaged(why);
  std::vector<uint32_t>().swap(b.links);
  Order& o = *b.order;
  o.rank.resize(o.size());
  for (size_t i = 0; i < o.size(); i++) {
    if (o.pos[i] >= allpos.size()) return damaged("a duplicate chain does not match the records");
    o.rank[i] = rank[o.pos[i]];
    o.pos[i] = allpos[o.pos[i]];
  }
  std::vector<std::pair<uint32_t, uint32_t>> group;
  for (size_t g = 0; g < groups.size(); g++) {
    size_t from = groups[g], to = g + 1 < groups.size() ? groups[g + 1] : o.size();
    if (to - from < 2) continue;
    group.clear();
    for (size_t i = from; i < to; i++) group.emplace_back(o.rank[i], o.pos[i]);
    std::sort(group.begin(), group.end());
    for (size_t i = from; i < to; i++) std::tie(o.rank[i], o.pos[i]) = group[i - from];
  }
  // Ranks that count along each run keep only the runs' starts, when fewer.
  if (groups.size() > o.size() / 2) return stok;
  for (size_t g = 0; g < groups.size(); g++) {
    size_t from = groups[g], to = g + 1 < groups.size() ? groups[g + 1] : o.size();
    for (size_t i = from; i < to; i++)
      if (o.rank[i] != i - from) return stok;
  }
  o.firsts = groups;
  std::vector<uint32_t>().swap(o.rank);
  return stok;
}

// Ends a key's build: its last run written, the runs merged into its order,
// ranks given; room given back where much of it is unused.
int finish(Building& b, const std::vector<uint32_t>& allpos, uint32_t pagesize) {
  writerun(b.chunk, b.runs);
  b.chunk = Chunk();
  std::vector<uint32_t> groups;
  OrderWriter w{*b.order, {}, b.linked >= 0 ? &groups : nullptr};
  if (int st = mergeruns(b.runs, w)) return st;
  if (b.linked >= 0)
    if (int st = rankentries(b, allpos, groups, pagesize)) return st;
  Order& o = *b.order;
  if (o.pos.capacity() > o.pos.size() + o.pos.size() / 4) o.pos.shrink_to_fit();
  o.codes.shrink_to_fit();  // grown by doubling; a copy of a few MB at most
  return stok;
}

// 64-bit digest of an image: eight bytes at a time, each folded in by a
// 128-bit multiply.
uint64_t digest(const std::string& img) {
  constexpr uint64_t k0 = 0x9E3779B97F4A7C15ULL, k1 = 0xD6E8FEB86659FD93ULL;
  auto mix = [](uint64_t a, uint64_t b) {
    unsigned __int128 m = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
  };
  uint64_t h = k0 ^ img.size();
  size_t i = 0;
  for (; i + 8 <= img.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, img.data() + i, 8);
    h = mix(h ^ w, k1);
  }
  uint64_t w = 0;
  std::memcpy(&w, img.data() + i, img.size() - i);
  return mix(h ^ w, k1) ^ k0;
}

// Number of distinct values in v (sorted by an LSD radix sort, 8 bits a pass).
uint32_t distinct(std::vector<uint64_t>& v) {
  std::vector<uint64_t> tmp(v.size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t count[257] = {};
    for (uint64_t x : v) count[((x >> shift) & 0xFF) + 1]++;
    for (int b = 0; b < 256; b++) count[b + 1] += count[b];
    for (uint64_t x : v) tmp[count[(x >> shift) & 0xFF]++] = x;
    v.swap(tmp);
  }
  return static_cast<uint32_t>(std::unique(v.begin(), v.end()) - v.begin());
}

}  // namespace

int buildorders(legacy::Reader& rd, const FileDef& def, const std::vector<int>& want, size_t expect,
                Orders& orders) {
  const legacy::Layout& lay = rd.layout();
  const std::vector<Acs>& acs = def.acs;
  std::vector<Building> bs;
  Orders made;
  int anylinked = 0;
  for (int k : want) {
    made.push_back(std::make_unique<Order>());
    Order* o = made.back().get();
    o->dups = keydups(def.keys[static_cast<size_t>(k)]);
    o->pos.reserve(expect);
    int linked = lay.keys[static_cast<size_t>(k)].linked;
    anylinked |= linked >= 0;
    bs.push_back({k, &def.keys[static_cast<size_t>(k)], o, linked, {}, {}, {}});
    if (linked >= 0) bs.back().links.reserve(2 * expect);
  }
  std::vector<uint32_t> allpos;
  if (anylinked) allpos.reserve(expect);
  std::vector<uint8_t> value(maxkeylen + 1);
  std::string img;
  std::string why;
  int st = rd.scan([&](uint32_t pos, const uint8_t* fixed, const uint32_t* links) {
    if (anylinked) allpos.push_back(pos);
    for (Building& b : bs) {
      if (b.linked >= 0) b.links.insert(b.links.end(), links + 2 * b.linked, links + 2 * b.linked + 2);
      if (keyisnull(*b.key, fixed)) continue;
      keyfromrecord(*b.key, fixed, value.data());
      img.clear();
      keyimage(*b.key, value.data(), acs, img);
      // A linked key's entries hold the record's place in the pass until
      // its ranks are known (the same order as the positions).
      b.chunk.add(img, b.linked >= 0 ? static_cast<uint32_t>(allpos.size() - 1) : pos);
      if (b.chunk.items.size() >= chunkitems || b.chunk.words.size() >= chunkwords) writerun(b.chunk, b.runs);
    }
    return int(stok);
  }, why);
  if (st != stok) return damaged(why.empty() ? "a key order cannot be built" : why);
  // The first key's status is the answer, so it is finished last (its
  // reason is the one kept); another key's damage leaves only that key
  // unbuilt, to fail when it is used.
  for (size_t i = bs.size(); i-- > 0;) {
    st = finish(bs[i], allpos, lay.pagesize);
    if (st == stok) orders[static_cast<size_t>(want[i])] = std::move(made[i]);
    else if (i == 0) return st;
    made[i].reset();
  }
  return stok;
}

namespace {

// The number of leading entries for which pred(image, index) holds (pred
// holds for a leading run of the order and fails after it): the blocks by
// their first images, then the entries of the one block that can end the run.
template <typename Pred>
int64_t firstfailing(const Order& o, Pred pred) {
  const size_t nb = o.starts.size();
  size_t lo = 0, hi = nb;
  std::string img;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2, off = o.starts[mid];
    getimage(o.codes.data(), off, img, 1);
    if (pred(img, mid * Order::block)) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return 0;
  const size_t end = std::min(o.size(), lo * Order::block);
  ImageWalk w(o, (lo - 1) * Order::block);
  while (w.next() && w.index() < end)
    if (!pred(w.image(), w.index())) return static_cast<int64_t>(w.index());
  return static_cast<int64_t>(end);
}

}  // namespace

int64_t search(const Order& o, StmtId kind, const std::string& sk, int64_t seq) {
  auto below = [&](const std::string& img, size_t) { return cmpstr(img, sk) < 0; };
  auto notabove = [&](const std::string& img, size_t) { return cmpstr(img, sk) <= 0; };
  auto pairbelow = [&](const std::string& img, size_t i) {
    int c = cmpstr(img, sk);
    return c < 0 || (c == 0 && seqof(o, i) < seq);
  };
  auto pairnotabove = [&](const std::string& img, size_t i) {
    int c = cmpstr(img, sk);
    return c < 0 || (c == 0 && seqof(o, i) <= seq);
  };
  const int64_t size = static_cast<int64_t>(o.size());
  if (size == 0) return -1;
  int64_t i = -1;
  switch (kind) {
    case sqequal: {
      i = firstfailing(o, below);
      std::string img;
      if (i < size && (imageat(o, static_cast<size_t>(i), img), img != sk)) i = -1;
      break;
    }
    case sqnext: i = firstfailing(o, pairnotabove); break;
    case sqprev: i = firstfailing(o, pairbelow) - 1; break;
    case sqgreater: i = firstfailing(o, notabove); break;
    case sqge: i = firstfailing(o, below); break;
    case sqless: i = firstfailing(o, below) - 1; break;
    case sqle: i = firstfailing(o, notabove) - 1; break;
    case sqfirst: i = 0; break;
    default: i = size - 1; break;
  }
  return i >= 0 && i < size ? i : -1;
}

// Two different values with one digest would count once; for n records the
// chance of that is about n * n / 2^65.
int countunique(legacy::Reader& rd, const FileDef& def, const Orders& orders, size_t expect,
                std::vector<uint32_t>& unique) {
  const legacy::Layout& lay = rd.layout();
  unique.assign(def.keys.size(), 0);
  std::vector<size_t> want;
  for (size_t k = 0; k < def.keys.size(); k++) {
    const Key& key = def.keys[k];
    if (orders[k]) unique[k] = orders[k]->unique;
    else if (!keydups(key) && !(key.segs[0].flags & (kfnullall | kfnullany))) unique[k] = lay.nrecords;
    else want.push_back(k);
  }
  if (want.empty()) return stok;
  std::vector<std::vector<uint64_t>> sums(want.size());
  for (auto& v : sums) v.reserve(expect);
  const std::vector<Acs>& acs = def.acs;
  std::vector<uint8_t> value(maxkeylen + 1);
  std::string img, why;
  int st = rd.scan([&](uint32_t, const uint8_t* fixed, const uint32_t*) {
    for (size_t i = 0; i < want.size(); i++) {
      const Key& key = def.keys[want[i]];
      if (keyisnull(key, fixed)) continue;
      keyfromrecord(key, fixed, value.data());
      img.clear();
      keyimage(key, value.data(), acs, img);
      sums[i].push_back(digest(img));
    }
    return int(stok);
  }, why);
  if (st != stok) return damaged(why);
  for (size_t i = 0; i < want.size(); i++) {
    unique[want[i]] = distinct(sums[i]);
    std::vector<uint64_t>().swap(sums[i]);
  }
  return stok;
}

}  // namespace recmgr
