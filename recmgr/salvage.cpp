// Reading every record SQLite can still read from a damaged file of ours.
#include "recmgr/salvage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <set>

#include "recmgr/codes.h"
#include "recmgr/store.h"

namespace recmgr {
namespace {

// The connection and statement, closed on every way out (put may throw).
struct Reading {
  sqlite3* db = nullptr;
  sqlite3_stmt* q = nullptr;
  sqlite3_stmt* byid = nullptr;
  ~Reading() {
    sqlite3_finalize(q);
    sqlite3_finalize(byid);
    sqlite3_close(db);
  }
};

// The next record at or after id (ROW: its id and data in q), as SQLite's
// step gives it.
int nextfrom(sqlite3_stmt* q, int64_t id) {
  sqlite3_reset(q);
  sqlite3_bind_int64(q, 1, id);
  return sqlite3_step(q);
}

// The largest identity worth trying: the last record's, when SQLite can read
// it; else one past as many records as the file's bytes could hold.
int64_t lastid(sqlite3* db, off_t size) {
  sqlite3_stmt* q = nullptr;
  int64_t last = -1;
  if (sqlite3_prepare_v2(db, "SELECT max(id) FROM rmrec", -1, &q, nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW && sqlite3_column_type(q, 0) != SQLITE_NULL)
    last = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  return last >= 0 ? last : int64_t(size / 4) + 1;
}

// 1 when the record at id is found where the table's order puts it. A row
// that a walk reached but a lookup by its identity does not find lies on a
// page out of its place: a walk would skip what lies before it.
int inplace(sqlite3_stmt* byid, int64_t id) {
  sqlite3_reset(byid);
  sqlite3_bind_int64(byid, 1, id);
  return sqlite3_step(byid) == SQLITE_ROW;
}

// The record count and record length the layout row holds, -1 and 0 when
// it cannot be read.
void layoutrow(sqlite3* db, int64_t& count, int& reclen) {
  sqlite3_stmt* q = nullptr;
  count = -1;
  reclen = 0;
  if (sqlite3_prepare_v2(db, "SELECT nrecs, reclen FROM rmfile", -1, &q, nullptr) == SQLITE_OK &&
      sqlite3_step(q) == SQLITE_ROW) {
    count = sqlite3_column_int64(q, 0);
    reclen = sqlite3_column_int(q, 1);
  }
  sqlite3_finalize(q);
}

}  // namespace

int salvage(const char* path, const std::function<bool(const uint8_t*, size_t)>& put, Salvage& r) {
  r = Salvage{};
  struct stat sb;
  if (stat(path, &sb) != 0 || !S_ISREG(sb.st_mode)) return stnofile;
  Reading rd;
  if (sqlite3_open_v2(path, &rd.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return stnofile;
  sqlite3_busy_timeout(rd.db, busyms);
  // A file shorter than its header says is read as far as it goes (without
  // this SQLite refuses it whole); nothing is written on this connection.
  sqlite3_exec(rd.db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
  if (sqlite3_prepare_v2(rd.db, "SELECT id, data FROM rmrec WHERE id >= ?1 ORDER BY id LIMIT 1", -1, &rd.q,
                         nullptr) != SQLITE_OK) {
    int code = sqlite3_errcode(rd.db) & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED ? stfilelocked : stnotours;
  }
  if (sqlite3_prepare_v2(rd.db, "SELECT 1 FROM rmrec WHERE id = ?1", -1, &rd.byid, nullptr) != SQLITE_OK)
    return stnotours;
  int reclen = 0;  // records shorter than the layout's length are damage, as for the engine
  layoutrow(rd.db, r.expected, reclen);
  int64_t bound = -1;  // found once a read fails
  int64_t id = 0;
  std::set<int64_t> strays;  // rows of pages out of place, passed on once
  for (;;) {
    int rc = nextfrom(rd.q, id);
    if (rc == SQLITE_DONE) break;
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) return stfilelocked;
    int64_t at = rc == SQLITE_ROW ? sqlite3_column_int64(rd.q, 0) : -1;
    if (at >= id) {
      const uint8_t* data = static_cast<const uint8_t*>(sqlite3_column_blob(rd.q, 1));
      size_t n = static_cast<size_t>(sqlite3_column_bytes(rd.q, 1));
      bool placed = at == id || inplace(rd.byid, at);
      if (!data || n < static_cast<size_t>(reclen)) {
        r.failures++;
      } else if (!strays.count(at)) {
        if (!placed) strays.insert(at);
        r.saved++;
        if (!put(data, n)) break;
      }
      if (placed) {
        id = at + 1;
        continue;
      }
      r.failures++;  // a stray: the identities before it are tried one by one
    } else {
      r.failures++;  // unreadable, or a row behind the place asked for
    }
    // The next identity, up to the bound.
    if (bound < 0) bound = lastid(rd.db, sb.st_size);
    if (++id > bound) break;
  }
  return stok;
}

}  // namespace recmgr
