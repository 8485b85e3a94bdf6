// The keyed Get operations (5 to 13 and their key-only forms), Get Direct and
// Get Position: each one indexed lookup.
#include <string>
#include <string_view>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/collate.h"
#include "recmgr/engine.h"
#include "recmgr/legacy_store.h"
#include "recmgr/rows.h"

namespace recmgr {
namespace {

// The lookup statement of each Get operation, by code 5 to 13.
constexpr StmtId lookupof[] = {sqequal, sqnext, sqprev, sqgreater, sqge,
                               sqless,  sqle,   sqfirst, sqlast};

// 1 for the Gets that take a key value from the key buffer.
int takeskey(int op) {
  return op == opgetequal || op == opgetgreater || op == opgetge || op == opgetless ||
         op == opgetle;
}

// Copies a blob column into out (empty for a null or empty blob).
void blobtext(sqlite3_stmt* q, int col, std::string& out) {
  const char* p = static_cast<const char*>(sqlite3_column_blob(q, col));
  int n = sqlite3_column_bytes(q, col);
  if (p && n > 0) out.assign(p, static_cast<size_t>(n));
  else out.clear();
}

// Status of a lookup that found nothing: Get Equal finds no such value, the
// others run off an end of the index.
int missstatus(int op) { return op == opgetequal ? stnotfound : steof; }

// Checks the key path of Next and Previous (the key number and key buffer
// were checked by checkrules); returns a status.
int checkpath(const OpenFile& f, const Call& c) {
  if (c.op != opgetnext && c.op != opgetprev) return stok;
  if (f.lkey < 0) return stbadpos;
  return f.lkey == c.keynum ? stok : stdiffkeynum;
}

// The lookup statement of the call and the values it binds.
StmtId lookupfor(const OpenFile& f, const Call& c, const std::string& image, const std::string** sk) {
  StmtId id = lookupof[c.op - opgetequal];
  *sk = &image;
  if (c.op == opgetnext || c.op == opgetprev) {
    *sk = &f.lsk;
    if (c.keyonly) id = c.op == opgetnext ? sqgreater : sqless;
  }
  return id;
}

// Chooses the statement and binds its values for the call; null on failure.
// Get Key Next/Previous skip the rest of the current value's duplicates.
sqlite3_stmt* preparelookup(OpenFile& f, const Call& c, const std::string& image) {
  const std::string* sk = nullptr;
  StmtId id = lookupfor(f, c, image, &sk);
  int walk = c.op == opgetnext || c.op == opgetprev;
  sqlite3_stmt* q = storestmt(f.store, id);
  if (!q) return nullptr;
  sqlite3_bind_int(q, 1, c.keynum);
  if (takeskey(c.op) || walk) sqlite3_bind_blob(q, 2, sk->data(), static_cast<int>(sk->size()), SQLITE_TRANSIENT);
  if (walk && !c.keyonly) sqlite3_bind_int64(q, 3, f.lseq);
  return q;
}

// 1 when (sk, seq) lies where the call asked, measured from the image given
// (or, for Next and Previous, from the current place). Every walk of the
// program relies on each step moving past the last one; this is checked here
// rather than trusted to the pages of a file that may be damaged.
int inorder(const OpenFile& f, const Call& c, const std::string& image, std::string_view sk, int64_t seq) {
  int cmp = 0;
  switch (c.op) {
    case opgetequal: return sk == image;
    case opgetnext: case opgetprev:
      cmp = sk.compare(f.lsk);
      if (cmp == 0 && !c.keyonly) cmp = seq < f.lseq ? -1 : seq > f.lseq ? 1 : 0;
      return c.op == opgetnext ? cmp > 0 : cmp < 0;
    case opgetgreater: return sk > image;
    case opgetge: return sk >= image;
    case opgetless: return sk < image;
    case opgetle: return sk <= image;
    default: return 1;  // First and Last have nothing to be measured from
  }
}

// The plan of key k of the file, worked out for all its keys at the first use.
const KeyPlan& planof(OpenFile& f, int k) {
  const FileDef& def = f.store.def;
  if (f.plans.size() != def.keys.size()) {
    f.plans.clear();
    for (const Key& key : def.keys) f.plans.push_back(keyplan(key, def.acs));
  }
  return f.plans[static_cast<size_t>(k)];
}

// Takes the found entry: the record into the data buffer (unless key-only),
// its key into the key buffer, and the currency. An entry that breaks the
// key's order, or (with checkrec) disagrees with its record, is stio.
// Returns a status. sk may point into the row of a statement (it is copied
// into the currency only once the entry is taken).
int takefound(OpenFile& f, Call& c, const std::string& image, std::string_view sk, int64_t seq, uint32_t id,
              const uint8_t* rec, int reclen, bool checkrec) {
  const Key& key = f.store.def.keys[static_cast<size_t>(c.keynum)];
  const KeyPlan& plan = planof(f, c.keynum);
  if (!rec || reclen < f.store.def.reclen) return stio;
  if (!inorder(f, c, image, sk, seq)) return stio;
  if (checkrec &&
      !planmatches(plan, key, rec, f.store.def.acs, reinterpret_cast<const uint8_t*>(sk.data()), sk.size()))
    return stio;
  if (c.key && c.keylen >= key.len) plankey(plan, rec, c.key);  // checkrules has made sure of the room
  int st = c.keyonly ? stok : putdata(c, rec, reclen);
  f.lkey = c.keynum;
  f.lsk.assign(sk);
  f.lseq = seq;
  f.cur = id;
  f.curkeyonly = c.keyonly;
  return st;
}

// Takes the found row of a lookup statement: the sort image and the record
// are read in place in the row, the image copied only into the currency
// (whose string keeps its room, so a walk's calls allocate nothing for it).
// The columns are read through their values, each looked up once (this
// engine's connections are used by one thread, opened without a mutex).
int takerow(OpenFile& f, Call& c, sqlite3_stmt* q, const std::string& image) {
  sqlite3_value* skv = sqlite3_column_value(q, 0);
  sqlite3_value* recv = sqlite3_column_value(q, 3);
  const char* sk = static_cast<const char*>(sqlite3_value_blob(skv));
  int skn = sk ? sqlite3_value_bytes(skv) : 0;
  const uint8_t* rec = static_cast<const uint8_t*>(sqlite3_value_blob(recv));
  int reclen = rec ? sqlite3_value_bytes(recv) : 0;
  return takefound(f, c, image, std::string_view(sk ? sk : "", static_cast<size_t>(skn)),
                   sqlite3_value_int64(sqlite3_column_value(q, 1)),
                   static_cast<uint32_t>(sqlite3_value_int64(sqlite3_column_value(q, 2))), rec, reclen, true);
}

// The same lookup on a legacy file's key order.
int legacykeyed(OpenFile& f, Call& c, const std::string& image) {
  const std::string* sk = nullptr;
  StmtId id = lookupfor(f, c, image, &sk);
  Found row;
  int found = 0;
  int64_t seq = (c.op == opgetnext || c.op == opgetprev) && !c.keyonly ? f.lseq : 0;
  int st = legacylookup(f, id, c.keynum, *sk, seq, row, &found);
  if (st != stok) return st;
  if (!found) return missstatus(c.op);
  // The reader has checked the record against its entry, and row.sk is the
  // image of the record's own key.
  return takefound(f, c, image, row.sk, row.seq, row.id, row.rec.data(), static_cast<int>(row.rec.size()), false);
}

// Sets logical currency on the record's place in key path k; none when the
// record is left out of that index.
int placeon(OpenFile& f, int k, uint32_t id, const uint8_t* rec) {
  if (f.legacy) {
    int found = 0;
    int st = legacyplace(f, k, id, rec, f.lsk, f.lseq, &found);
    f.lkey = st == stok && found ? k : -1;
    return st;
  }
  sqlite3_stmt* q = storestmt(f.store, sqentrybyid);
  if (!q) return preparestatus(f.store);
  sqlite3_bind_int(q, 1, k);
  sqlite3_bind_int64(q, 2, id);
  int rc = sqlite3_step(q);
  f.lkey = -1;
  if (rc == SQLITE_ROW) {
    f.lkey = k;
    blobtext(q, 0, f.lsk);
    f.lseq = sqlite3_column_int64(q, 1);
  }
  sqlite3_reset(q);
  return (rc == SQLITE_ROW || rc == SQLITE_DONE) ? stok : sqlstatus(rc, streclocked);
}

// The record at id: copied into out; stbadaddr when there is none.
int recordat(OpenFile& f, uint32_t id, std::vector<uint8_t>& out) {
  if (f.legacy) return legacydirect(f, id, out);
  int st = readrecord(f.store, id, out);
  return st == stbadpos ? stbadaddr : st;
}

}  // namespace

int opgetkeyed(Call& c) {
  OpenFile* f = nullptr;
  int st = callfile(c, &f);
  if (st == stok) st = checkpath(*f, c);
  if (st != stok) return st;
  const Key& key = f->store.def.keys[static_cast<size_t>(c.keynum)];
  static std::string image;  // kept between calls: a lookup allocates nothing for it
  image.clear();
  if (takeskey(c.op)) keyimage(key, c.key, f->store.def.acs, image);
  if (f->legacy) return legacykeyed(*f, c, image);
  int walk = walkfor(*f, c);
  sqlite3_stmt* q = walk ? nullptr : preparelookup(*f, c, image);
  if (!walk && !q) return preparestatus(f->store);
  int rc = walk ? walkstep(*f, &q) : sqlite3_step(q);
  if (rc == SQLITE_ROW) st = takerow(*f, c, q, image);
  else st = rc == SQLITE_DONE ? missstatus(c.op) : sqlstatus(rc, streclocked);
  if (walk) walkafter(*f, rc == SQLITE_ROW && st == stok);
  else sqlite3_reset(q);
  return st;
}

int opgetdirectrec(Call& c) {
  OpenFile* f = nullptr;
  int st = callfile(c, &f);
  if (st != stok) return st;
  int nkeys = static_cast<int>(f->store.def.keys.size());
  int onpath = nkeys > 0 && c.keynum >= 0;
  if (datacap(c) < 4) return stdatabuf;
  uint32_t id = getposition(c.data);
  std::vector<uint8_t> rec;
  st = recordat(*f, id, rec);
  if (st != stok) return st;
  const int reclen = static_cast<int>(rec.size());
  if (onpath) putkey(c, f->store.def.keys[static_cast<size_t>(c.keynum)], rec.data());
  st = putdata(c, rec.data(), reclen);
  if (st != stok && st != stdatabuf) return st;
  f->cur = id;
  f->curkeyonly = 0;
  if (!onpath) {
    f->lkey = -1;
    if (c.keynum == -1) f->phys = physat, f->pid = id;
    return st;
  }
  int placed = placeon(*f, c.keynum, id, rec.data());
  return placed != stok ? placed : st;
}

int opgetposition(Call& c) {
  OpenFile* f = nullptr;
  int st = callfile(c, &f);
  if (st != stok) return st;
  if (f->cur == 0) return stbadpos;
  if (datacap(c) < 4) return stdatabuf;
  putposition(c.data, f->cur);
  *c.datalen = 4;
  return stok;
}

}  // namespace recmgr
