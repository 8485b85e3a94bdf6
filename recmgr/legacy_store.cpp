// Serving a legacy record file lazily: key orders built on first use from one
// pass over the data pages, records read from the file on demand, changes
// of the file under the reader detected and answered by a rebuild.
#include "recmgr/legacy_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/collate.h"
#include "recmgr/fileform.h"
#include "recmgr/legacy/legacy.h"

namespace recmgr {

// One key's order: the sort images of its records (in one block, each after
// its u16 length; equal images of a key with duplicates are kept once) and
// one entry per record the null rule keeps, sorted by image, then by the
// place in the file's duplicate chain, then by position.
struct Order {
  struct Ent {
    uint32_t off;   // the image's length at arena[off], its bytes after it
    uint32_t pos;   // the record's position
    uint32_t rank;  // place in its duplicate chain (0 without chains)
  };
  std::vector<uint8_t> arena;
  std::vector<Ent> ents;
  uint32_t unique = 0;
  int dups = 0;
};

struct LegacyFile {
  legacy::Reader rd;
  legacy::Stamp stamp;
  std::vector<std::unique_ptr<Order>> orders;  // per key, null until built
  std::vector<uint32_t> unique;                // per key, once counted for Stat
  std::chrono::steady_clock::time_point checked;
};

namespace {

using Ent = Order::Ent;

// Sets why and returns status.
int fail(std::string& why, int status, std::string text) {
  why = std::move(text);
  return status;
}

// A damage status with its reason kept for damagereason().
int damaged(std::string text) { return fail(damagereasontext(), stio, std::move(text)); }

// The engine's segment for a segment read from a legacy header.
Segment engineseg(const legacy::Segment& g) {
  Segment s;
  s.offset = g.offset;
  s.len = g.len;
  s.flags = g.flags;
  s.type = g.type;
  s.nullval = g.nullval;
  s.acsno = static_cast<uint8_t>(g.acs > 0 ? g.acs : 0);
  return s;
}

// The name of a key type code in a message: "note (type code 12)", "type code 17".
std::string typeword(int code) {
  std::string num = "type code " + std::to_string(code);
  return code <= ktautoinc ? std::string(keytypename(code)) + " (" + num + ")" : num;
}

// The reason a layout the reader accepted cannot be served here ("" when it can).
std::string layoutproblem(const FileDef& def, int st) {
  for (const Key& k : def.keys)
    for (const Segment& s : k.segs)
      if (keytypecheck(segtype(s), s.len) == stkeytype)
        return "a key is of " + typeword(segtype(s)) + ", which this record manager cannot order";
  return std::string("its layout cannot be served here: ") + statustext(st);
}

// The engine's layout of a legacy file; returns 0, or 30 with the reason.
int enginelayout(const legacy::Layout& lf, FileDef& def, std::string& why) {
  def.reclen = lf.reclen;
  def.pagesize = lf.pagesize;
  def.fileflags = lf.fileflags;
  for (const legacy::Key& lk : lf.keys) {
    Key k;
    for (const legacy::Segment& g : lk.segs) k.segs.push_back(engineseg(g));
    k.len = lk.len;
    def.keys.push_back(std::move(k));
  }
  for (const legacy::Acs& a : lf.acs) {
    Acs acs;
    std::memcpy(acs.data(), a.data(), acssize);
    def.acs.push_back(acs);
  }
  int st = checklayout(def);
  return st == stok ? stok : fail(why, stnotours, layoutproblem(def, st));
}

// 1 when two layouts are the same (a file rewritten under the reader keeps its layout).
int samelayout(const FileDef& a, const FileDef& b) {
  if (a.reclen != b.reclen || a.keys.size() != b.keys.size() || a.acs != b.acs) return 0;
  for (size_t k = 0; k < a.keys.size(); k++) {
    if (a.keys[k].segs.size() != b.keys[k].segs.size()) return 0;
    for (size_t j = 0; j < a.keys[k].segs.size(); j++) {
      const Segment &x = a.keys[k].segs[j], &y = b.keys[k].segs[j];
      if (x.offset != y.offset || x.len != y.len || x.flags != y.flags || x.type != y.type ||
          x.nullval != y.nullval)
        return 0;
    }
  }
  return 1;
}

// Reads the header and tables again and drops every order.
int rebuild(OpenFile& f) {
  LegacyFile& lf = *f.legacy;
  std::string why;
  int st = lf.rd.reopen(why);
  lf.orders.clear();
  lf.orders.resize(f.store.def.keys.size());
  lf.unique.clear();
  lf.checked = std::chrono::steady_clock::now();
  if (st != recmgr::stok) return damaged("the file changed and cannot be read again: " + why);
  FileDef def;
  if (enginelayout(lf.rd.layout(), def, why) != stok || !samelayout(def, f.store.def))
    return damaged("the file's layout changed while it was open");
  lf.stamp = lf.rd.stamp();
  return stok;
}

// Compares the file's stamp with the one its orders were built from (at
// most every checkms) and rebuilds on a change.
int refresh(OpenFile& f) {
  LegacyFile& lf = *f.legacy;
  auto now = std::chrono::steady_clock::now();
  if (now - lf.checked < std::chrono::milliseconds(checkms)) return stok;
  lf.checked = now;
  lf.rd.forget();
  legacy::Stamp cur;
  std::string why;
  if (lf.rd.currentstamp(cur, why) != recmgr::stok) return damaged("the file was cut short while open");
  return cur == lf.stamp ? stok : rebuild(f);
}

// Byte order of two images (memcmp, then length), as the engine's index keeps them.
int cmpimage(const uint8_t* a, size_t an, const uint8_t* b, size_t bn) {
  int c = std::memcmp(a, b, std::min(an, bn));
  if (c) return c;
  return an < bn ? -1 : an > bn ? 1 : 0;
}

// Image of entry e.
const uint8_t* image(const Order& o, const Ent& e) { return o.arena.data() + e.off + 2; }

// Length of entry e's image.
size_t imglen(const Order& o, const Ent& e) { return o.arena[e.off] | o.arena[e.off + 1] << 8; }

// Byte order of two entries' images.
int cmpents(const Order& o, const Ent& a, const Ent& b) {
  if (a.off == b.off) return 0;
  return cmpimage(image(o, a), imglen(o, a), image(o, b), imglen(o, b));
}

// The sequence number an entry stands at among equal images.
int64_t seqof(const Order& o, const Ent& e) {
  return o.dups ? static_cast<int64_t>(static_cast<uint64_t>(e.rank) << 32 | e.pos) : 0;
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
  if (legacy::chainranks(allpos, b.links, pagesize, rank, why) != recmgr::stok) return damaged(why);
  // Entries are in position order, a subset of allpos.
  size_t r = 0;
  for (Ent& e : b.order->ents) {
    while (r < allpos.size() && allpos[r] != e.pos) r++;
    if (r == allpos.size()) return damaged("a duplicate chain does not match the records");
    e.rank = rank[r];
  }
  return stok;
}

// Builds the orders of the keys in want by one pass over the data pages.
int buildorders(OpenFile& f, const std::vector<int>& want) {
  LegacyFile& lf = *f.legacy;
  const FileDef& def = f.store.def;
  const legacy::Layout& lay = lf.rd.layout();
  const std::vector<Acs>& acs = def.acs;
  std::vector<Building> bs;
  std::vector<std::unique_ptr<Order>> made;
  int anylinked = 0;
  size_t expect = std::min<uint64_t>(lay.nrecords, lf.stamp.size / std::max<uint16_t>(1, lay.physlen));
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
  int st = lf.rd.scan([&](uint32_t pos, const uint8_t* fixed, const uint32_t* links) {
    if (anylinked) allpos.push_back(pos);
    for (Building& b : bs) {
      if (b.linked >= 0) b.links.insert(b.links.end(), links + 2 * b.linked, links + 2 * b.linked + 2);
      if (keyisnull(*b.key, fixed)) continue;
      keyfromrecord(*b.key, fixed, value.data());
      img.clear();
      keyimage(*b.key, value.data(), acs, img);
      Order& o = *b.order;
      if (img.size() > 0xFFFF || o.arena.size() > UINT32_MAX - 2 - img.size()) return int(recmgr::stio);
      o.ents.push_back({static_cast<uint32_t>(o.arena.size()), pos, 0});
      o.arena.push_back(static_cast<uint8_t>(img.size() & 0xFF));
      o.arena.push_back(static_cast<uint8_t>(img.size() >> 8));
      o.arena.insert(o.arena.end(), img.begin(), img.end());
    }
    return int(recmgr::stok);
  }, why);
  if (st != recmgr::stok) return damaged(why.empty() ? "a key order cannot be built" : why);
  for (Building& b : bs) {
    if (b.linked >= 0 && (st = rankentries(b, allpos, lay.pagesize)) != stok) return st;
    if ((st = finish(*b.order)) != stok) return st;
  }
  for (size_t i = 0; i < want.size(); i++) lf.orders[static_cast<size_t>(want[i])] = std::move(made[i]);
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

// The unique value counts Stat reports: from a key's order when it is built;
// the record count for a key without duplicates and without a null rule;
// else from one pass for all other keys that keeps only a digest of each
// image (a pass that builds no order keeps Stat, which every program asks at
// Open, small). Two different values with one digest would count once; for
// n records the chance of that is about n * n / 2^65.
int countunique(OpenFile& f) {
  LegacyFile& lf = *f.legacy;
  const FileDef& def = f.store.def;
  if (lf.unique.size() == def.keys.size()) return stok;
  const legacy::Layout& lay = lf.rd.layout();
  std::vector<uint32_t> unique(def.keys.size(), 0);
  std::vector<size_t> want;
  for (size_t k = 0; k < def.keys.size(); k++) {
    const Key& key = def.keys[k];
    if (lf.orders[k]) unique[k] = lf.orders[k]->unique;
    else if (!keydups(key) && !(key.segs[0].flags & (kfnullall | kfnullany))) unique[k] = lay.nrecords;
    else want.push_back(k);
  }
  std::vector<std::vector<uint64_t>> sums(want.size());
  for (auto& v : sums) v.reserve(std::min<uint64_t>(lay.nrecords, lf.stamp.size / std::max<uint16_t>(1, lay.physlen)));
  const std::vector<Acs>& acs = def.acs;
  std::vector<uint8_t> value(maxkeylen + 1);
  std::string img, why;
  int st = want.empty() ? recmgr::stok : lf.rd.scan([&](uint32_t, const uint8_t* fixed, const uint32_t*) {
    for (size_t i = 0; i < want.size(); i++) {
      const Key& key = def.keys[want[i]];
      if (keyisnull(key, fixed)) continue;
      keyfromrecord(key, fixed, value.data());
      img.clear();
      keyimage(key, value.data(), acs, img);
      sums[i].push_back(digest(img));
    }
    return int(recmgr::stok);
  }, why);
  if (st != recmgr::stok) return damaged(why);
  for (size_t i = 0; i < want.size(); i++) {
    unique[want[i]] = distinct(sums[i]);
    std::vector<uint64_t>().swap(sums[i]);
  }
  lf.unique = std::move(unique);
  return stok;
}

// Builds key k's order if it is not built yet.
int ensure(OpenFile& f, int k) {
  if (f.legacy->orders[static_cast<size_t>(k)]) return stok;
  return buildorders(f, {k});
}

// Index of the entry a lookup kind finds, -1 when none.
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

// Reads the record of entry e and checks that it still holds the key
// image; 1 when it does not (the file changed), or a status.
int fetch(OpenFile& f, int k, const Order& o, const Ent& e, Found& out) {
  std::string why;
  int st = f.legacy->rd.record(e.pos, out.rec, why);
  if (st == recmgr::stbadaddr) return 1;
  if (st != recmgr::stok) return damaged(why);
  const Key& key = f.store.def.keys[static_cast<size_t>(k)];
  if (out.rec.size() < f.store.def.reclen || keyisnull(key, out.rec.data())) return 1;
  uint8_t value[maxkeylen + 1];
  if (key.len > sizeof value) return 1;  // never the case for a checked layout
  keyfromrecord(key, out.rec.data(), value);
  std::string img;
  keyimage(key, value, f.store.def.acs, img);
  if (cmpimage(reinterpret_cast<const uint8_t*>(img.data()), img.size(), image(o, e), imglen(o, e)) != 0) return 1;
  out.sk = std::move(img);
  out.seq = seqof(o, e);
  out.id = e.pos;
  return stok;
}

}  // namespace

int legacyopen(const char* path, OpenFile& f, std::string& why) {
  auto lf = std::make_shared<LegacyFile>();
  int st = lf->rd.open(path, why);
  if (st != stok) return st;
  FileDef def;
  st = enginelayout(lf->rd.layout(), def, why);
  if (st == stok && (st = storememory(def, f.store)) != stok) why = "cannot make room for the layout";
  if (st != stok) return st;
  f.store.readonly = 1;
  const legacy::Layout& lay = lf->rd.layout();
  f.form = lay.form;
  f.version = lay.version;
  lf->stamp = lf->rd.stamp();
  lf->orders.resize(def.keys.size());
  lf->checked = std::chrono::steady_clock::now();
  f.legacy = std::move(lf);
  return stok;
}

// Stat: the engine's Stat writer, with the legacy form's file description:
// no version byte for pre-6 files, the 6.x version and spare duplicate
// pointers for key number -1.
int legacystatcall(OpenFile& f, Call& c) {
  int st = refresh(f);
  if (st != stok) return st;
  if ((st = countunique(f)) != stok) return st;
  const legacy::Layout& lay = f.legacy->rd.layout();
  FileCounts counts;
  counts.records = lay.nrecords;
  counts.unique = f.legacy->unique;
  if (!c.data) return stdatabuf;
  uint16_t cap = static_cast<uint16_t>(datacap(c));
  int version1 = c.keynum == -1;
  st = encodestat(f.store.def, counts, version1, c.data, &cap);
  if (st != stok) return st;
  c.data[5] = lay.form == formv6 && version1 ? static_cast<uint8_t>(lay.version >> 4) : 0;
  c.data[12] = lay.form == formv6 && version1 ? lay.sparedups : 0;
  *c.datalen = cap;
  if (c.key && c.keylen > 0) c.key[0] = 0;
  return stok;
}

// A lookup on key k; a record that no longer matches its entry makes the
// file be read again and the lookup run once more.
int legacylookup(OpenFile& f, StmtId kind, int k, const std::string& sk, int64_t seq, Found& out,
                 int* found) {
  *found = 0;
  int st = refresh(f);
  for (int attempt = 0; st == stok; attempt++) {
    if ((st = ensure(f, k)) != stok) return st;
    const Order& o = *f.legacy->orders[static_cast<size_t>(k)];
    int64_t i = search(o, kind, sk, seq);
    if (i < 0) return stok;
    st = fetch(f, k, o, o.ents[static_cast<size_t>(i)], out);
    if (st == stok) return *found = 1, stok;
    if (attempt > 0) return st == 1 ? damaged("a record does not match its key order after a rebuild") : st;
    st = rebuild(f);
  }
  return st;
}

int legacydirect(OpenFile& f, uint32_t id, std::vector<uint8_t>& rec) {
  int st = refresh(f);
  for (int attempt = 0; st == stok; attempt++) {
    std::string why;
    st = f.legacy->rd.record(id, rec, why);
    if (st == recmgr::stok) return rec.size() < f.store.def.reclen ? damaged("a record is shorter than its fixed part") : stok;
    if (st == recmgr::stbadaddr) return stbadaddr;
    if (attempt > 0) return damaged(why);
    st = rebuild(f);
  }
  return st;
}

int legacyplace(OpenFile& f, int k, uint32_t id, const uint8_t* rec, std::string& sk,
                int64_t& seq, int* found) {
  *found = 0;
  const Key& key = f.store.def.keys[static_cast<size_t>(k)];
  if (keyisnull(key, rec)) return stok;
  std::vector<uint8_t> value(maxkeylen + 1);
  keyfromrecord(key, rec, value.data());
  std::string img;
  keyimage(key, value.data(), f.store.def.acs, img);
  for (int attempt = 0; attempt < 2; attempt++) {
    if (int st = ensure(f, k)) return st;
    const Order& o = *f.legacy->orders[static_cast<size_t>(k)];
    for (int64_t i = search(o, sqequal, img, 0); i >= 0 && i < static_cast<int64_t>(o.ents.size()); i++) {
      const Ent& e = o.ents[static_cast<size_t>(i)];
      if (cmpimage(image(o, e), imglen(o, e), reinterpret_cast<const uint8_t*>(img.data()), img.size()) != 0) break;
      if (e.pos == id) return sk = img, seq = seqof(o, e), *found = 1, stok;
    }
    // A record the order does not hold: the order is older than the record.
    if (attempt == 0)
      if (int st = rebuild(f)) return st;
  }
  return stok;
}

int legacystep(OpenFile& f, StmtId kind, uint32_t from, Found& out, int* found) {
  *found = 0;
  int dir = kind == sqstepfirst || kind == sqstepnext ? 1 : -1;
  if (kind == sqstepfirst || kind == sqsteplast) from = 0;
  int st = refresh(f);
  for (int attempt = 0; st == stok; attempt++) {
    std::string why;
    uint32_t pos = 0;
    st = f.legacy->rd.step(from, dir, pos, why);
    if (st == recmgr::steof) return stok;
    if (st == recmgr::stok) st = f.legacy->rd.record(pos, out.rec, why);
    if (st == recmgr::stok) {
      if (out.rec.size() < f.store.def.reclen) return damaged("a record is shorter than its fixed part");
      out.id = pos;
      return *found = 1, stok;
    }
    if (attempt > 0) return damaged(why.empty() ? "a record vanished while it was read" : why);
    st = rebuild(f);
  }
  return st;
}


}  // namespace recmgr
