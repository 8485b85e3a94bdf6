// Row-level helpers of the write operations.
#include "recmgr/rows.h"

#include "recmgr/codes.h"
#include "recmgr/collate.h"

namespace recmgr {
namespace {

// Signed little-endian value of n bytes.
int64_t getsigned(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = (v << 8) | p[i];
  if (n < 8 && (p[n - 1] & 0x80)) v |= ~uint64_t(0) << (8 * n);
  return static_cast<int64_t>(v);
}

// 1 when all n bytes are zero.
int allzero(const uint8_t* p, int n) {
  for (int i = 0; i < n; i++)
    if (p[i]) return 0;
  return 1;
}

// The key whose first segment is g (its largest value is an end of that
// index), or -1.
int leadingkey(const FileDef& def, const Segment& g) {
  for (size_t k = 0; k < def.keys.size(); k++) {
    const Segment& f = def.keys[k].segs[0];
    if (f.offset == g.offset && f.len == g.len && segtype(f) == ktautoinc) return int(k);
  }
  return -1;
}

// Largest value of an autoincrement segment read from the end of the index
// it leads.
int indexmax(Store& s, int k, const Segment& g, int64_t* maxv) {
  const Segment& f = s.def.keys[static_cast<size_t>(k)].segs[0];
  sqlite3_stmt* q = storestmt(s, (f.flags & kfdesc) ? sqfirst : sqlast);
  if (!q) return preparestatus(s);
  sqlite3_bind_int(q, 1, k);
  int rc = sqlite3_step(q);
  if (rc == SQLITE_ROW && sqlite3_column_bytes(q, 3) >= g.offset + g.len) {
    const uint8_t* rec = static_cast<const uint8_t*>(sqlite3_column_blob(q, 3));
    int64_t v = getsigned(rec + g.offset, g.len);
    if (v > *maxv) *maxv = v;
  }
  sqlite3_reset(q);
  return (rc == SQLITE_ROW || rc == SQLITE_DONE) ? stok : sqlstatus(rc, streclocked);
}

// Largest value of an autoincrement segment over all records (0 when none).
int automax(Store& s, const Segment& g, int64_t* maxv) {
  *maxv = 0;
  int k = leadingkey(s.def, g);
  if (k >= 0) return indexmax(s, k, g, maxv);
  sqlite3_stmt* q = nullptr;
  // Not keyed by itself in general (it may be a later segment), so read the
  // records; this happens only on Inserts that ask for a new value.
  int rc = sqlite3_prepare_v2(s.db, "SELECT data FROM rmrec", -1, &q, nullptr);
  if (rc != SQLITE_OK) return sqlstatus(rc, streclocked);
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    const uint8_t* rec = static_cast<const uint8_t*>(sqlite3_column_blob(q, 0));
    if (!rec || sqlite3_column_bytes(q, 0) < g.offset + g.len) continue;
    int64_t v = getsigned(rec + g.offset, g.len);
    if (v > *maxv) *maxv = v;
  }
  sqlite3_finalize(q);
  return rc == SQLITE_DONE ? stok : sqlstatus(rc, streclocked);
}

}  // namespace

int adduniq(Store& s, int k, int64_t delta) {
  sqlite3_stmt* q = storestmt(s, sqadduniq);
  if (!q) return preparestatus(s);
  sqlite3_bind_int(q, 1, k);
  sqlite3_bind_int64(q, 2, delta);
  return rundone(q);
}

std::vector<Entry> recentries(const FileDef& def, const uint8_t* rec) {
  std::vector<Entry> out(def.keys.size());
  std::vector<uint8_t> value(maxkeylen + 1);
  for (size_t k = 0; k < def.keys.size(); k++) {
    const Key& key = def.keys[k];
    if (keyisnull(key, rec)) continue;
    keyfromrecord(key, rec, value.data());
    out[k].present = 1;
    keyimage(key, value.data(), def.acs, out[k].sk);
  }
  return out;
}

int getcounts(Store& s, int64_t* nrecs, int64_t* nextseq) {
  if (s.held) {
    *nrecs = s.heldrecs;
    *nextseq = s.heldseq;
    return stok;
  }
  sqlite3_stmt* q = storestmt(s, sqcounts);
  if (!q) return preparestatus(s);
  int rc = sqlite3_step(q);
  if (rc == SQLITE_ROW) {
    *nrecs = sqlite3_column_int64(q, 0);
    *nextseq = sqlite3_column_int64(q, 1);
  }
  sqlite3_reset(q);
  if (rc == SQLITE_ROW) return stok;
  return rc == SQLITE_DONE ? stio : sqlstatus(rc, streclocked);
}

int setcounts(Store& s, int64_t nrecs, int64_t nextseq) {
  if (s.holdcounts) {
    s.held = 1;
    s.heldrecs = nrecs;
    s.heldseq = nextseq;
    return stok;
  }
  sqlite3_stmt* q = storestmt(s, sqsetcounts);
  if (!q) return preparestatus(s);
  sqlite3_bind_int64(q, 1, nrecs);
  sqlite3_bind_int64(q, 2, nextseq);
  int st = rundone(q);
  if (st == stok) s.held = 0;
  return st;
}

int writeheldcounts(Store& s) {
  if (!s.held) return stok;
  s.holdcounts = 0;
  return setcounts(s, s.heldrecs, s.heldseq);
}

int haskey(Store& s, int k, const std::string& sk, int* found) {
  sqlite3_stmt* q = storestmt(s, sqhaskey);
  if (!q) return preparestatus(s);
  sqlite3_bind_int(q, 1, k);
  sqlite3_bind_blob(q, 2, sk.data(), static_cast<int>(sk.size()), SQLITE_STATIC);
  int rc = sqlite3_step(q);
  *found = rc == SQLITE_ROW;
  sqlite3_reset(q);
  return (rc == SQLITE_ROW || rc == SQLITE_DONE) ? stok : sqlstatus(rc, streclocked);
}

// Adds an entry, counting a new unique value. Within a group of equal
// values entries go by seq: insertion order for linked duplicates, the record
// position for repeating duplicates (key flag 0x0080).
int addentry(Store& s, int k, const std::string& sk, int64_t seq, uint32_t id) {
  const Key& key = s.def.keys[static_cast<size_t>(k)];
  if (key.segs[0].flags & kfrepeat) seq = id;
  int found = 0;
  int st = keydups(key) ? haskey(s, k, sk, &found) : stok;
  if (st != stok) return st;
  sqlite3_stmt* q = storestmt(s, sqinsidx);
  if (!q) return preparestatus(s);
  sqlite3_bind_int(q, 1, k);
  sqlite3_bind_blob(q, 2, sk.data(), static_cast<int>(sk.size()), SQLITE_STATIC);
  sqlite3_bind_int64(q, 3, seq);
  sqlite3_bind_int64(q, 4, id);
  st = rundone(q);
  if (st == stok && !found) st = adduniq(s, k, 1);
  return st;
}

int dropentry(Store& s, int k, const std::string& sk, uint32_t id) {
  sqlite3_stmt* q = storestmt(s, sqdelidx);
  if (!q) return preparestatus(s);
  sqlite3_bind_int(q, 1, k);
  sqlite3_bind_int64(q, 2, id);
  int st = rundone(q);
  int found = 1;
  if (st == stok) st = haskey(s, k, sk, &found);
  if (st == stok && !found) st = adduniq(s, k, -1);
  return st;
}

int readrecord(Store& s, uint32_t id, std::vector<uint8_t>& rec) {
  sqlite3_stmt* q = storestmt(s, sqrecbyid);
  if (!q) return preparestatus(s);
  sqlite3_bind_int64(q, 1, id);
  int rc = sqlite3_step(q);
  if (rc == SQLITE_ROW) {
    const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(q, 0));
    rec.assign(p, p + sqlite3_column_bytes(q, 0));
  }
  sqlite3_reset(q);
  if (rc == SQLITE_ROW) return rec.size() < s.def.reclen ? stio : stok;
  return rc == SQLITE_DONE ? stbadpos : sqlstatus(rc, streclocked);
}

int fillautoinc(Store& s, std::vector<uint8_t>& rec) {
  for (const Key& key : s.def.keys) {
    for (const Segment& g : key.segs) {
      if (segtype(g) != ktautoinc || !allzero(rec.data() + g.offset, g.len)) continue;
      int64_t maxv = 0;
      int st = automax(s, g, &maxv);
      if (st != stok) return st;
      uint64_t v = static_cast<uint64_t>(maxv + 1);
      for (int i = 0; i < g.len; i++) rec[g.offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
  }
  return stok;
}

}  // namespace recmgr
