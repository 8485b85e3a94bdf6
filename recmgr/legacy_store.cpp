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
#include "recmgr/legacy_orders.h"

namespace recmgr {

struct LegacyFile {
  legacy::Reader rd;
  legacy::Stamp stamp;
  Orders orders;                               // per key, null until built
  std::vector<uint32_t> unique;                // per key, once counted for Stat
  std::chrono::steady_clock::time_point checked;
};

namespace {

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

// The engine's layout of a legacy file; returns stok, or stnotours with the reason.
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
  if (st != stok) return damaged("the file changed and cannot be read again: " + why);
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
  if (lf.rd.currentstamp(cur, why) != stok) return damaged("the file was cut short while open");
  return cur == lf.stamp ? stok : rebuild(f);
}

// The likely number of records: the header's count, bounded by the file's size.
size_t expected(const LegacyFile& lf) {
  const legacy::Layout& lay = lf.rd.layout();
  return std::min<uint64_t>(lay.nrecords, lf.stamp.size / std::max<uint16_t>(1, lay.physlen));
}

// Builds key k's order if it is not built yet. One key a pass: building
// every key in the pass the first one makes measured slower (sorting a key
// no report uses costs more than a second pass) and heavier.
int ensure(OpenFile& f, int k) {
  LegacyFile& lf = *f.legacy;
  if (lf.orders[static_cast<size_t>(k)]) return stok;
  return buildorders(lf.rd, f.store.def, {k}, expected(lf), lf.orders);
}

// Reads the record of entry e and checks that it still holds the entry's
// image. Returns stok; stbadaddr when no record with that image lies at the
// entry's position (the file changed); or the damage status.
int fetch(OpenFile& f, int k, const Order& o, size_t i, Found& out) {
  std::string why;
  const uint32_t pos = o.pos[i];
  int st = f.legacy->rd.record(pos, out.rec, why);
  if (st == stbadaddr) return stbadaddr;
  if (st != stok) return damaged(why);
  const FileDef& def = f.store.def;
  imageat(o, i, out.sk);
  if (out.rec.size() < def.reclen ||
      !recordmatches(def.keys[static_cast<size_t>(k)], out.rec.data(), def.acs,
                     reinterpret_cast<const uint8_t*>(out.sk.data()), out.sk.size()))
    return stbadaddr;
  out.seq = seqof(o, i);
  out.id = pos;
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
int legacystatcall(OpenFile& f, Call& c, int wantcounts) {
  int st = refresh(f);
  if (st != stok) return st;
  FileCounts counts;
  LegacyFile& lf = *f.legacy;
  if (!wantcounts) {
    counts.unique.assign(f.store.def.keys.size(), 0);
  } else if (lf.unique.size() != f.store.def.keys.size()) {
    std::vector<uint32_t> unique;
    if ((st = countunique(lf.rd, f.store.def, lf.orders, expected(lf), unique)) != stok) return st;
    lf.unique = std::move(unique);
  }
  const legacy::Layout& lay = lf.rd.layout();
  counts.records = lay.nrecords;
  if (wantcounts) counts.unique = lf.unique;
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
    st = fetch(f, k, o, static_cast<size_t>(i), out);
    if (st == stok) return *found = 1, stok;
    if (attempt > 0) return st == stbadaddr ? damaged("a record does not match its key order after a rebuild") : st;
    st = rebuild(f);
  }
  return st;
}

int legacydirect(OpenFile& f, uint32_t id, std::vector<uint8_t>& rec) {
  int st = refresh(f);
  for (int attempt = 0; st == stok; attempt++) {
    std::string why;
    st = f.legacy->rd.record(id, rec, why);
    if (st == stok) return rec.size() < f.store.def.reclen ? damaged("a record is shorter than its fixed part") : stok;
    if (st == stbadaddr) return stbadaddr;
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
    int64_t i = search(o, sqequal, img, 0);
    if (i >= 0)
      for (ImageWalk w(o, static_cast<size_t>(i)); w.image() == img; ) {
        if (o.pos[w.index()] == id) return sk = img, seq = seqof(o, w.index()), *found = 1, stok;
        if (!w.next()) break;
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
    if (st == steof) return stok;
    if (st == stok) st = f.legacy->rd.record(pos, out.rec, why);
    if (st == stok) {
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
