// Serving a legacy record file from a store of the engine's own form in memory.
//
// The reader gives the layout, the records with their positions, and per key
// the order its equal values keep (the file's duplicate chains, else position
// order). The store gets the records under those positions and one index
// entry per record and key, whose sequence number is the record's place in
// that order; the engine's lookups then return duplicates in the file's order.
#include "recmgr/legacy_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/collate.h"
#include "recmgr/legacy/legacy.h"

namespace recmgr {
namespace {

constexpr uint16_t statroom = 65535;  // room for the largest Stat result

// Sets why and returns status.
int fail(std::string& why, int status, std::string text) {
  why = std::move(text);
  return status;
}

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
int enginelayout(const legacy::File& lf, FileDef& def, std::string& why) {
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

// Status for a failed statement of the load: a broken uniqueness is damage.
int loadstatus(Store& s, int rc, std::string& why) {
  if ((rc & 0xFF) == SQLITE_CONSTRAINT)
    return fail(why, stio, "two records share a position or a unique key value");
  return fail(why, sqlstatus(rc, stfilelocked), std::string("cannot load the records: ") +
                                                    sqlite3_errmsg(s.db));
}

// Inserts every record under its position; returns a status.
int loadrows(Store& s, const legacy::File& lf, std::string& why) {
  sqlite3_stmt* q = storestmt(s, sqinsrec);
  if (!q) return loadstatus(s, sqlite3_errcode(s.db), why);
  for (size_t i = 0; i < lf.records.size(); i++) {
    const legacy::Record& r = lf.records[i];
    if (r.pos == 0) return fail(why, stio, "a record lies at position 0");
    if (r.len < lf.reclen) return fail(why, stio, "a record is shorter than its fixed part");
    sqlite3_bind_int64(q, 1, r.pos);
    sqlite3_bind_blob(q, 2, legacy::recdata(lf, i), static_cast<int>(r.len), SQLITE_STATIC);
    int rc = sqlite3_step(q);
    sqlite3_reset(q);
    if (rc != SQLITE_DONE) return loadstatus(s, rc, why);
  }
  return stok;
}

// One index entry before it is stored.
struct Pending {
  std::string sk;
  int64_t seq;
  uint32_t pos;
};

// Key k's entries: one per record the null rule keeps, numbered along the
// order its equal values keep; a key without duplicates numbers every entry
// 0, so a repeated value is refused when it is stored.
std::vector<Pending> keyentries(const Store& s, const legacy::File& lf, int k) {
  const Key& key = s.def.keys[static_cast<size_t>(k)];
  int dups = keydups(key);
  std::vector<uint8_t> value(maxkeylen + 1);
  std::vector<uint32_t> order = legacy::keyorder(lf, k);
  std::vector<Pending> out;
  out.reserve(order.size());
  for (size_t j = 0; j < order.size(); j++) {
    const uint8_t* rec = legacy::recdata(lf, order[j]);
    if (keyisnull(key, rec)) continue;
    keyfromrecord(key, rec, value.data());
    Pending e{std::string(), dups ? static_cast<int64_t>(j) : 0, lf.records[order[j]].pos};
    keyimage(key, value.data(), s.def.acs, e.sk);
    out.push_back(std::move(e));
  }
  return out;
}

// Adds key k's entries, in index order (appending to the index is the
// cheapest way to fill it).
int loadkey(Store& s, const legacy::File& lf, int k, std::string& why) {
  std::vector<Pending> entries = keyentries(s, lf, k);
  std::sort(entries.begin(), entries.end(), [](const Pending& a, const Pending& b) {
    return a.sk != b.sk ? a.sk < b.sk : a.seq < b.seq;
  });
  sqlite3_stmt* q = storestmt(s, sqinsidx);
  if (!q) return loadstatus(s, sqlite3_errcode(s.db), why);
  for (const Pending& e : entries) {
    sqlite3_bind_int(q, 1, k);
    sqlite3_bind_blob(q, 2, e.sk.data(), static_cast<int>(e.sk.size()), SQLITE_STATIC);
    sqlite3_bind_int64(q, 3, e.seq);
    sqlite3_bind_int64(q, 4, e.pos);
    int rc = sqlite3_step(q);
    sqlite3_reset(q);
    if (rc != SQLITE_DONE) return loadstatus(s, rc, why);
  }
  return stok;
}

// Sets the record count, the next sequence number and the unique value counts.
int loadcounts(Store& s, const legacy::File& lf, std::string& why) {
  std::string sql = "UPDATE rmfile SET nrecs = " + std::to_string(lf.records.size()) +
                    ", nextseq = " + std::to_string(lf.records.size() + 1) +
                    "; UPDATE rmkey SET uniq = (SELECT COUNT(*) FROM"
                    " (SELECT DISTINCT sk FROM rmidx WHERE rmidx.k = rmkey.k))";
  int rc = storeexec(s, sql.c_str());
  return rc == SQLITE_OK ? stok : loadstatus(s, rc, why);
}

// Loads records, index entries and counts in one transaction.
int loadall(Store& s, const legacy::File& lf, std::string& why) {
  int rc = storeexec(s, "BEGIN");
  if (rc != SQLITE_OK) return loadstatus(s, rc, why);
  int st = loadrows(s, lf, why);
  for (size_t k = 0; st == stok && k < lf.keys.size(); k++)
    st = loadkey(s, lf, static_cast<int>(k), why);
  if (st == stok) st = loadcounts(s, lf, why);
  if (st == stok && (rc = storeexec(s, "COMMIT")) != SQLITE_OK) st = loadstatus(s, rc, why);
  if (st != stok) storeexec(s, "ROLLBACK");
  return st;
}

// Takes the two Stat results of the file (for key number -1 and for the
// others); they differ only in the file description, so the key table with
// its unique value counts is built once. Returns a status.
int takestat(const legacy::File& lf, OpenFile& f, std::string& why) {
  std::vector<uint8_t>& full = f.legacystat[1];
  full.assign(statroom, 0);
  uint16_t len = statroom;
  if (legacy::statbuffer(lf, 1, full.data(), &len) != stok)
    return fail(why, stio, "the file's layout does not fit a Stat result");
  full.resize(len);
  f.legacystat[0] = full;
  legacy::statfilepart(lf, 0, f.legacystat[0].data());
  return stok;
}

}  // namespace

// Reads a legacy file and loads it into a read-only store in memory.
int legacyopen(const char* path, OpenFile& f, std::string& why) {
  legacy::File lf;
  int st = legacy::read(path, lf, why);
  if (st != stok) return st;
  FileDef def;
  st = enginelayout(lf, def, why);
  if (st == stok && (st = storememory(def, f.store)) != stok)
    why = "cannot make room for the records";
  if (st == stok) st = loadall(f.store, lf, why);
  if (st == stok) st = takestat(lf, f, why);
  if (st != stok) return st;
  f.store.readonly = 1;
  f.form = lf.form == legacy::fmtv6 ? formv6 : formpre6;
  f.version = lf.version;
  return stok;
}

// Stat on a legacy file; the key buffer gets an empty name.
int legacystatcall(const OpenFile& f, Call& c) {
  const std::vector<uint8_t>& buf = f.legacystat[c.keynum == -1 ? 1 : 0];
  if (!c.data || datacap(c) < static_cast<int>(buf.size())) return stdatabuf;
  std::memcpy(c.data, buf.data(), buf.size());
  *c.datalen = static_cast<uint16_t>(buf.size());
  if (c.key && c.keylen > 0) c.key[0] = 0;
  return stok;
}

}  // namespace recmgr
