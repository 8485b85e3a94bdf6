// Key orders of a legacy file: built by one pass over the data pages, searched
// like the engine's index, and the distinct value counts Stat reports.
#include "recmgr/legacy_orders.h"

#include <algorithm>
#include <cstring>

#include "recmgr/codes.h"
#include "recmgr/collate.h"
#include "recmgr/engine.h"
#include "recmgr/legacy/legacy.h"

namespace recmgr {

using Ent = Order::Ent;

const uint8_t* image(const Order& o, const Ent& e) { return o.arena.data() + e.off + 2; }

size_t imglen(const Order& o, const Ent& e) { return o.arena[e.off] | o.arena[e.off + 1] << 8; }

int64_t seqof(const Order& o, const Ent& e) {
  return o.dups ? static_cast<int64_t>(static_cast<uint64_t>(e.rank) << 32 | e.pos) : 0;
}

int cmpimage(const uint8_t* a, size_t an, const uint8_t* b, size_t bn) {
  int c = std::memcmp(a, b, std::min(an, bn));
  if (c) return c;
  return an < bn ? -1 : an > bn ? 1 : 0;
}

namespace {

// Byte order of two entries' images.
int cmpents(const Order& o, const Ent& a, const Ent& b) {
  if (a.off == b.off) return 0;
  return cmpimage(image(o, a), imglen(o, a), image(o, b), imglen(o, b));
}

// One key being built during a pass.
struct Building {
  int k;
  const Key* key;
  Order* order;
  int linked;                  // link pair index, -1 when not linked
  std::vector<uint32_t> links; // linked keys: per record (previous, next)
};

// Keeps each distinct image once (after sorting), when that saves at least
// half of the images' room.
void shareimages(Order& o) {
  if (o.ents.empty() || o.unique > o.ents.size() / 2) return;
  std::vector<uint8_t> shared;
  shared.reserve(o.arena.size() / (o.ents.size() / std::max<uint32_t>(o.unique, 1)) + 64);
  uint32_t last = 0, prev = 0;
  for (size_t i = 0; i < o.ents.size(); i++) {
    Ent& e = o.ents[i];
    const uint32_t old = e.off;
    if (i == 0 || cmpents(o, Ent{prev, 0, 0}, e) != 0) {
      last = static_cast<uint32_t>(shared.size());
      shared.insert(shared.end(), o.arena.begin() + old, o.arena.begin() + old + 2 + static_cast<long>(imglen(o, e)));
    }
    e.off = last;
    prev = old;
  }
  o.arena.swap(shared);
}

// Sorts an order and counts its distinct images; a key without duplicates
// that holds one image twice is damage.
int finish(Order& o) {
  std::sort(o.ents.begin(), o.ents.end(), [&o](const Ent& a, const Ent& b) {
    int c = cmpents(o, a, b);
    if (c) return c < 0;
    return a.rank != b.rank ? a.rank < b.rank : a.pos < b.pos;
  });
  o.unique = 0;
  for (size_t i = 0; i < o.ents.size(); i++) {
    int same = i > 0 && cmpents(o, o.ents[i - 1], o.ents[i]) == 0;
    if (same && !o.dups) return damaged("two records share a value of a unique key");
    o.unique += !same;
  }
  shareimages(o);
  // Give back room only when much of it is unused (shrinking copies).
  if (o.arena.capacity() > o.arena.size() + o.arena.size() / 4) o.arena.shrink_to_fit();
  if (o.ents.capacity() > o.ents.size() + o.ents.size() / 4) o.ents.shrink_to_fit();
  return stok;
}

// Ranks of a linked key's entries from the chains of the pass.
int rankentries(Building& b, const std::vector<uint32_t>& allpos, uint32_t pagesize) {
  std::vector<uint32_t> rank;
  std::string why;
  if (legacy::chainranks(allpos, b.links, pagesize, rank, why) != stok) return damaged(why);
  // Entries are in position order, a subset of allpos.
  size_t r = 0;
  for (Ent& e : b.order->ents) {
    while (r < allpos.size() && allpos[r] != e.pos) r++;
    if (r == allpos.size()) return damaged("a duplicate chain does not match the records");
    e.rank = rank[r];
  }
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
    o->ents.reserve(expect);
    o->arena.reserve(expect * (2u + def.keys[static_cast<size_t>(k)].len));
    int linked = lay.keys[static_cast<size_t>(k)].linked;
    anylinked |= linked >= 0;
    bs.push_back({k, &def.keys[static_cast<size_t>(k)], o, linked, {}});
  }
  std::vector<uint32_t> allpos;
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
      Order& o = *b.order;
      if (img.size() > 0xFFFF || o.arena.size() > UINT32_MAX - 2 - img.size()) return int(stio);
      o.ents.push_back({static_cast<uint32_t>(o.arena.size()), pos, 0});
      o.arena.push_back(static_cast<uint8_t>(img.size() & 0xFF));
      o.arena.push_back(static_cast<uint8_t>(img.size() >> 8));
      o.arena.insert(o.arena.end(), img.begin(), img.end());
    }
    return int(stok);
  }, why);
  if (st != stok) return damaged(why.empty() ? "a key order cannot be built" : why);
  for (Building& b : bs) {
    if (b.linked >= 0 && (st = rankentries(b, allpos, lay.pagesize)) != stok) return st;
    if ((st = finish(*b.order)) != stok) return st;
  }
  for (size_t i = 0; i < want.size(); i++) orders[static_cast<size_t>(want[i])] = std::move(made[i]);
  return stok;
}

int64_t search(const Order& o, StmtId kind, const std::string& sk, int64_t seq) {
  const auto* p = reinterpret_cast<const uint8_t*>(sk.data());
  const size_t n = sk.size();
  auto below = [&](const Ent& e) { return cmpimage(image(o, e), imglen(o, e), p, n) < 0; };
  auto notabove = [&](const Ent& e) { return cmpimage(image(o, e), imglen(o, e), p, n) <= 0; };
  auto pairbelow = [&](const Ent& e) {
    int c = cmpimage(image(o, e), imglen(o, e), p, n);
    return c < 0 || (c == 0 && seqof(o, e) < seq);
  };
  auto pairnotabove = [&](const Ent& e) {
    int c = cmpimage(image(o, e), imglen(o, e), p, n);
    return c < 0 || (c == 0 && seqof(o, e) <= seq);
  };
  const auto& v = o.ents;
  auto first = [&](auto pred) { return std::partition_point(v.begin(), v.end(), pred) - v.begin(); };
  const int64_t size = static_cast<int64_t>(v.size());
  int64_t i = -1;
  switch (kind) {
    case sqequal:
      i = first(below);
      if (i < size && cmpimage(image(o, v[static_cast<size_t>(i)]), imglen(o, v[static_cast<size_t>(i)]), p, n) != 0) i = -1;
      break;
    case sqnext: i = first(pairnotabove); break;
    case sqprev: i = first(pairbelow) - 1; break;
    case sqgreater: i = first(notabove); break;
    case sqge: i = first(below); break;
    case sqless: i = first(below) - 1; break;
    case sqle: i = first(notabove) - 1; break;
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
