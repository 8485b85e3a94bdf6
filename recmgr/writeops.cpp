// Insert, Update and Delete, each one transaction (or one savepoint of a user
// transaction).
#include <cstring>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/engine.h"
#include "recmgr/rows.h"

namespace recmgr {
namespace {

// The record bytes a write stores: the fixed length, or for variable-length
// files the whole buffer. stdatabuf when the buffer is shorter than the fixed part.
int takerecord(const OpenFile& f, const Call& c, std::vector<uint8_t>& rec) {
  int cap = datacap(c);
  const FileDef& def = f.store.def;
  if (cap < def.reclen) return stdatabuf;
  int n = (def.fileflags & ffvariable) ? cap : def.reclen;
  rec.assign(c.data, c.data + n);
  return stok;
}

// stdupkey when a new entry would repeat a value of a key without duplicates.
int checkunique(Store& s, const std::vector<Entry>& entries, const std::vector<Entry>* old) {
  for (size_t k = 0; k < entries.size(); k++) {
    if (!entries[k].present || keydups(s.def.keys[k])) continue;
    if (old && (*old)[k].present && (*old)[k].sk == entries[k].sk) continue;
    int found = 0;
    int st = haskey(s, static_cast<int>(k), entries[k].sk, &found);
    if (st != stok) return st;
    if (found) return stdupkey;
  }
  return stok;
}

// Inserts the record row and its entries; sets *id. Returns a status.
int storerecord(Store& s, const std::vector<uint8_t>& rec, const std::vector<Entry>& entries,
                uint32_t* id) {
  int64_t nrecs = 0, seq = 0;
  int st = getcounts(s, &nrecs, &seq);
  if (st != stok) return st;
  sqlite3_stmt* q = storestmt(s, sqinsrec);
  if (!q) return preparestatus(s);
  sqlite3_bind_null(q, 1);
  sqlite3_bind_blob(q, 2, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
  int rc = sqlite3_step(q);
  sqlite3_reset(q);
  if (rc != SQLITE_DONE) return sqlstatus(rc, streclocked);
  sqlite3_int64 rowid = sqlite3_last_insert_rowid(s.db);
  if (rowid <= 0 || rowid > 0xFFFFFFFFLL) return stdiskfull;
  *id = static_cast<uint32_t>(rowid);
  for (size_t k = 0; k < entries.size() && st == stok; k++)
    if (entries[k].present) st = addentry(s, static_cast<int>(k), entries[k].sk, seq++, *id);
  return st == stok ? setcounts(s, nrecs + 1, seq) : st;
}

// stmodkey when a segment that is not modifiable changes.
int checkmodifiable(const FileDef& def, const uint8_t* oldrec, const uint8_t* newrec) {
  for (const Key& key : def.keys)
    for (const Segment& g : key.segs)
      if (!(g.flags & kfmod) && std::memcmp(oldrec + g.offset, newrec + g.offset, g.len) != 0)
        return stmodkey;
  return stok;
}

// Moves the entries whose images changed; a moved entry goes to the end of
// its new group of duplicates.
int moveentries(Store& s, uint32_t id, const std::vector<Entry>& old,
                const std::vector<Entry>& now) {
  int64_t nrecs = 0, seq = 0;
  int st = getcounts(s, &nrecs, &seq);
  for (size_t k = 0; k < now.size() && st == stok; k++) {
    if (old[k].present == now[k].present && old[k].sk == now[k].sk) continue;
    int kk = static_cast<int>(k);
    if (old[k].present) st = dropentry(s, kk, old[k].sk, id);
    if (st == stok && now[k].present) st = addentry(s, kk, now[k].sk, seq++, id);
  }
  return st == stok ? setcounts(s, nrecs, seq) : st;
}

// Replaces the data of a record row.
int rewriterecord(Store& s, uint32_t id, const std::vector<uint8_t>& rec) {
  sqlite3_stmt* q = storestmt(s, squpdrec);
  if (!q) return preparestatus(s);
  sqlite3_bind_int64(q, 1, id);
  sqlite3_bind_blob(q, 2, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
  return rundone(q);
}

// Removes a record row, its entries and one from the record count.
int removerecord(Store& s, uint32_t id, const std::vector<Entry>& old) {
  int st = stok;
  for (size_t k = 0; k < old.size() && st == stok; k++)
    if (old[k].present) st = dropentry(s, static_cast<int>(k), old[k].sk, id);
  sqlite3_stmt* q = st == stok ? storestmt(s, sqdelrec) : nullptr;
  if (st == stok && !q) return preparestatus(s);
  if (st != stok) return st;
  sqlite3_bind_int64(q, 1, id);
  int rc = sqlite3_step(q);
  sqlite3_reset(q);
  if (rc != SQLITE_DONE) return sqlstatus(rc, streclocked);
  int64_t nrecs = 0, seq = 0;
  st = getcounts(s, &nrecs, &seq);
  return st == stok ? setcounts(s, nrecs - 1, seq) : st;
}

// Checks that Update or Delete has a record to work on, on the right key path
// (any path for key number -1).
int checkcurrent(const OpenFile& f, const Call& c) {
  if (f.cur == 0 || f.curkeyonly) return stbadpos;
  if (f.lkey >= 0 && c.keynum != f.lkey && c.keynum != -1) return stdiffkeynum;
  return stok;
}

// Sets logical currency on key k at the record's entry, when it has one.
void placeentry(OpenFile& f, int k, const std::vector<Entry>& entries, uint32_t id) {
  if (k < 0 || k >= static_cast<int>(entries.size()) || !entries[k].present) return;
  f.lkey = k;
  f.lsk = entries[k].sk;
  // The entry's sequence is not known here without a lookup; the place is
  // found again from the record.
  sqlite3_stmt* q = storestmt(f.store, sqentrybyid);
  if (!q) return;
  sqlite3_bind_int(q, 1, k);
  sqlite3_bind_int64(q, 2, id);
  if (sqlite3_step(q) == SQLITE_ROW) f.lseq = sqlite3_column_int64(q, 1);
  sqlite3_reset(q);
}

}  // namespace

int opinsertrec(Call& c) {
  OpenFile* f = nullptr;
  int st = findfile(c.pos, &f);
  if (st != stok) return st;
  const FileDef& def = f->store.def;
  int nkeys = static_cast<int>(def.keys.size());
  std::vector<uint8_t> rec;
  st = takerecord(*f, c, rec);
  if (st == stok) st = writebegin(*f);
  if (st != stok) return st;
  st = fillautoinc(f->store, rec);
  std::vector<Entry> entries = recentries(def, rec.data());
  if (st == stok) st = checkunique(f->store, entries, nullptr);
  uint32_t id = 0;
  if (st == stok) st = storerecord(f->store, rec, entries, &id);
  st = writeend(*f, st);
  if (st != stok) return st;
  std::memcpy(c.data, rec.data(), def.reclen);  // autoincrement values filled in
  f->phys = physat;
  f->pid = id;
  if (c.keynum == -1 && nkeys > 0) return stok;
  f->cur = id;
  f->curkeyonly = 0;
  f->lkey = -1;
  if (nkeys > 0) {
    putkey(c, def.keys[static_cast<size_t>(c.keynum)], rec.data());
    placeentry(*f, c.keynum, entries, id);
  }
  return stok;
}

int opupdaterec(Call& c) {
  OpenFile* f = nullptr;
  int st = findfile(c.pos, &f);
  if (st == stok) st = checkcurrent(*f, c);
  if (st != stok) return st;
  const FileDef& def = f->store.def;
  std::vector<uint8_t> rec, old;
  st = takerecord(*f, c, rec);
  if (st == stok) st = writebegin(*f);
  if (st != stok) return st;
  st = readrecord(f->store, f->cur, old);
  if (st == stok) st = checkmodifiable(def, old.data(), rec.data());
  std::vector<Entry> before = recentries(def, old.size() >= def.reclen ? old.data() : rec.data());
  std::vector<Entry> after = recentries(def, rec.data());
  if (st == stok) st = checkunique(f->store, after, &before);
  if (st == stok) st = moveentries(f->store, f->cur, before, after);
  if (st == stok) st = rewriterecord(f->store, f->cur, rec);
  st = writeend(*f, st);
  if (st != stok || c.keynum == -1) return st;
  int k = f->lkey >= 0 ? f->lkey : c.keynum;
  if (k >= 0 && k < static_cast<int>(def.keys.size())) {
    putkey(c, def.keys[static_cast<size_t>(k)], rec.data());
    if (f->lkey >= 0) placeentry(*f, k, after, f->cur);
  }
  return stok;
}

int opdeleterec(Call& c) {
  OpenFile* f = nullptr;
  int st = findfile(c.pos, &f);
  if (st == stok) st = checkcurrent(*f, c);
  if (st == stok) st = writebegin(*f);
  if (st != stok) return st;
  std::vector<uint8_t> old;
  st = readrecord(f->store, f->cur, old);
  if (st == stok) st = removerecord(f->store, f->cur, recentries(f->store.def, old.data()));
  st = writeend(*f, st);
  if (st != stok) return st;
  f->cur = 0;
  return stok;
}

}  // namespace recmgr
