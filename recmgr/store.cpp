// The SQLite database behind a record file: schema, layout, statements.
#include "recmgr/store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "recmgr/codes.h"
#include "recmgr/engine.h"
#include "recmgr/fileform.h"
#include "recmgr/journal.h"
#include "recmgr/probe.h"
#include "recmgr/sidefiles.h"
#include "safefile/safefile.h"

namespace recmgr {
namespace {

constexpr char filemagic[] = "rodazir record file";
// Version 2 keeps the ACSs in rmacs, by number; version 1 files (read as
// well, never written) hold their one ACS in rmfile.acs.
constexpr int schemaversion = 2, oldschema = 1;

constexpr const char* schema =
    "CREATE TABLE rmfile(one INTEGER PRIMARY KEY CHECK(one = 1), magic TEXT NOT NULL,"
    " version INTEGER NOT NULL, reclen INTEGER NOT NULL, pagesize INTEGER NOT NULL,"
    " flags INTEGER NOT NULL, acs BLOB, nrecs INTEGER NOT NULL, nextseq INTEGER NOT NULL);"
    "CREATE TABLE rmseg(k INTEGER, s INTEGER, offset INTEGER NOT NULL, len INTEGER NOT NULL,"
    " flags INTEGER NOT NULL, type INTEGER NOT NULL, nullval INTEGER NOT NULL,"
    " manualkey INTEGER NOT NULL, acsno INTEGER NOT NULL, PRIMARY KEY(k, s)) WITHOUT ROWID;"
    "CREATE TABLE rmacs(n INTEGER PRIMARY KEY, block BLOB NOT NULL);"
    "CREATE TABLE rmkey(k INTEGER PRIMARY KEY, uniq INTEGER NOT NULL);"
    "CREATE TABLE rmrec(id INTEGER PRIMARY KEY, data BLOB NOT NULL);"
    "CREATE TABLE rmidx(k INTEGER, sk BLOB, seq INTEGER, id INTEGER NOT NULL,"
    " PRIMARY KEY(k, sk, seq)) WITHOUT ROWID;"
    "CREATE INDEX rmidxid ON rmidx(id, k);";

// Lookup statements: the condition and order of each kind, key number ?1.
struct Lookup {
  const char* where;
  const char* order;
};
constexpr Lookup lookups[lookupkinds] = {
    {"i.sk = ?2", "ASC"},                     // equal: oldest of the group
    {"(i.sk, i.seq) > (?2, ?3)", "ASC"},      // next
    {"(i.sk, i.seq) < (?2, ?3)", "DESC"},     // previous
    {"i.sk > ?2", "ASC"},                     // greater
    {"i.sk >= ?2", "ASC"},                    // greater or equal
    {"i.sk < ?2", "DESC"},                    // less: last of the group below
    {"i.sk <= ?2", "DESC"},                   // less or equal
    {"1", "ASC"},                             // first
    {"1", "DESC"},                            // last
};

constexpr const char* plainsql[sqwalknext - lookupkinds] = {
    "SELECT data FROM rmrec WHERE id = ?1",
    "SELECT sk, seq FROM rmidx WHERE id = ?2 AND k = ?1",
    "SELECT id, data FROM rmrec ORDER BY id ASC LIMIT 1",
    "SELECT id, data FROM rmrec WHERE id > ?1 ORDER BY id ASC LIMIT 1",
    "SELECT id, data FROM rmrec ORDER BY id DESC LIMIT 1",
    "SELECT id, data FROM rmrec WHERE id < ?1 ORDER BY id DESC LIMIT 1",
    "SELECT 1 FROM rmidx WHERE k = ?1 AND sk = ?2 LIMIT 1",
    "INSERT INTO rmrec(id, data) VALUES(?1, ?2)",
    "INSERT INTO rmidx(k, sk, seq, id) VALUES(?1, ?2, ?3, ?4)",
    "UPDATE rmrec SET data = ?2 WHERE id = ?1",
    "DELETE FROM rmrec WHERE id = ?1",
    "DELETE FROM rmidx WHERE id = ?2 AND k = ?1",
    "SELECT nrecs, nextseq FROM rmfile",
    "UPDATE rmfile SET nrecs = ?1, nextseq = ?2",
    "SELECT k, uniq FROM rmkey ORDER BY k",
    "UPDATE rmkey SET uniq = uniq + ?2 WHERE k = ?1",
};

// The conditions of the kept walks' statements, sqwalknext on.
constexpr Lookup walks[] = {
    {"i.sk = ?2 AND i.seq > ?3", "ASC"},   // next: the rest of the value's duplicates
    {"i.sk = ?2 AND i.seq < ?3", "DESC"},  // previous: the same, downwards
    {"i.sk > ?2", "ASC"},                  // next: the values past it
    {"i.sk < ?2", "DESC"},                 // previous: the values below it
};

// SQL text of a lookup statement; limit=0 leaves out its LIMIT 1.
std::string lookupsql(const Lookup& l, int limit) {
  // A left join: an entry whose record is gone comes back with no data, and
  // is taken as damage (status 2) rather than passed over.
  std::string sql = "SELECT i.sk, i.seq, i.id, r.data FROM rmidx i LEFT JOIN rmrec r ON r.id = i.id";
  sql += " WHERE i.k = ?1 AND ";
  sql += l.where;
  sql += std::string(" ORDER BY i.k ") + l.order + ", i.sk " + l.order + ", i.seq " + l.order;
  if (limit) sql += " LIMIT 1";
  return sql;
}

// SQL text of any kept statement.
std::string stmtsql(StmtId id) {
  if (id < lookupkinds) return lookupsql(lookups[id], 1);
  if (id >= sqwalknext) return lookupsql(walks[id - sqwalknext], 0);
  return plainsql[id - lookupkinds];
}

// Writes the ACS rows of a new file, by number; returns an SQLite result code.
int writeacs(Store& st, const FileDef& def) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(st.db, "INSERT INTO rmacs VALUES(?1, ?2)", -1, &s, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = SQLITE_DONE;
  for (size_t n = 0; n < def.acs.size() && rc == SQLITE_DONE; n++) {
    sqlite3_bind_int(s, 1, static_cast<int>(n));
    sqlite3_bind_blob(s, 2, def.acs[n].data(), acssize, SQLITE_STATIC);
    rc = sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The flags column: the file flags in bits 0-15, the reserved duplicate
// pointers in bits 16-23 and the pre-allocated pages in bits 24-39 (files
// written before these were kept have 0 there).
sqlite3_int64 storedflags(const FileDef& def) {
  return sqlite3_int64(def.fileflags) | sqlite3_int64(def.dupptrs) << 16 |
         sqlite3_int64(def.allocation) << 24;
}

// Writes the layout rows of a new file; returns an SQLite result code.
int writelayout(Store& st, const FileDef& def) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(st.db,
      "INSERT INTO rmfile VALUES(1, ?1, ?2, ?3, ?4, ?5, ?6, 0, 1)", -1, &s, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_text(s, 1, filemagic, -1, SQLITE_STATIC);
  sqlite3_bind_int(s, 2, schemaversion);
  sqlite3_bind_int(s, 3, def.reclen);
  sqlite3_bind_int(s, 4, def.pagesize);
  sqlite3_bind_int64(s, 5, storedflags(def));
  rc = sqlite3_step(s);
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return rc;
  rc = writeacs(st, def);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_prepare_v2(st.db, "INSERT INTO rmseg VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                          -1, &s, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = SQLITE_DONE;
  for (size_t k = 0; k < def.keys.size() && rc == SQLITE_DONE; k++) {
    const Key& key = def.keys[k];
    for (size_t i = 0; i < key.segs.size() && rc == SQLITE_DONE; i++) {
      const Segment& g = key.segs[i];
      int vals[9] = {int(k), int(i), g.offset, g.len, g.flags, g.type, g.nullval,
                     g.manualkey, g.acsno};
      for (int v = 0; v < 9; v++) sqlite3_bind_int(s, v + 1, vals[v]);
      rc = sqlite3_step(s);
      sqlite3_reset(s);
    }
    if (rc != SQLITE_DONE) break;
    std::string sql = "INSERT INTO rmkey VALUES(" + std::to_string(k) + ", 0)";
    if (sqlite3_exec(st.db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      rc = sqlite3_errcode(st.db);
  }
  sqlite3_finalize(s);
  return (rc == SQLITE_DONE || rc == SQLITE_OK) ? SQLITE_OK : rc;
}

// Reads the file row of the layout; *oldform is set for a version 1 file.
// Returns a status.
int readfilerow(Store& st, int* oldform) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(st.db,
      "SELECT magic, version, reclen, pagesize, flags, acs FROM rmfile", -1, &s, nullptr);
  if (rc != SQLITE_OK) {
    int code = sqlite3_errcode(st.db);
    return code == SQLITE_ERROR ? stnotours : sqlstatus(code, stfilelocked);
  }
  rc = sqlite3_step(s);
  int status = stok;
  if (rc != SQLITE_ROW) {
    status = rc == SQLITE_DONE ? stnotours : sqlstatus(rc, stfilelocked);
  } else {
    const char* magic = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    int version = sqlite3_column_int(s, 1);
    if (!magic || std::strcmp(magic, filemagic) != 0 ||
        (version != schemaversion && version != oldschema))
      status = stnotours;
    *oldform = version == oldschema;
    st.def.reclen = static_cast<uint16_t>(sqlite3_column_int(s, 2));
    st.def.pagesize = static_cast<uint16_t>(sqlite3_column_int(s, 3));
    sqlite3_int64 flags = sqlite3_column_int64(s, 4);
    st.def.fileflags = static_cast<uint16_t>(flags);
    st.def.dupptrs = static_cast<uint8_t>(flags >> 16);
    st.def.allocation = static_cast<uint16_t>(flags >> 24);
    if (version == oldschema && sqlite3_column_bytes(s, 5) == acssize) {
      Acs acs;
      std::memcpy(acs.data(), sqlite3_column_blob(s, 5), acssize);
      st.def.acs.push_back(acs);
    }
  }
  sqlite3_finalize(s);
  return status;
}

// Adds one stored segment row to the layout; returns a status.
int addsegment(FileDef& def, sqlite3_stmt* s) {
  size_t k = static_cast<size_t>(sqlite3_column_int(s, 0));
  if (k > maxkeys || k > def.keys.size()) return stio;
  if (k == def.keys.size()) def.keys.emplace_back();
  Segment g;
  g.offset = static_cast<uint16_t>(sqlite3_column_int(s, 1));
  g.len = static_cast<uint16_t>(sqlite3_column_int(s, 2));
  g.flags = static_cast<uint16_t>(sqlite3_column_int(s, 3));
  g.type = static_cast<uint8_t>(sqlite3_column_int(s, 4));
  g.nullval = static_cast<uint8_t>(sqlite3_column_int(s, 5));
  g.manualkey = static_cast<uint8_t>(sqlite3_column_int(s, 6));
  g.acsno = static_cast<uint8_t>(sqlite3_column_int(s, 7));
  def.keys[k].segs.push_back(g);
  def.keys[k].len = static_cast<uint16_t>(def.keys[k].len + g.len);
  return stok;
}

// Reads the segment rows of the layout; returns a status.
int readsegments(Store& st) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(st.db,
      "SELECT k, offset, len, flags, type, nullval, manualkey, acsno FROM rmseg ORDER BY k, s",
      -1, &s, nullptr);
  if (rc != SQLITE_OK) return sqlstatus(rc, stfilelocked);
  int status = stok;
  while (status == stok && (rc = sqlite3_step(s)) == SQLITE_ROW) status = addsegment(st.def, s);
  sqlite3_finalize(s);
  if (status != stok) return status;
  return rc == SQLITE_DONE ? stok : sqlstatus(rc, stfilelocked);
}

// A version 1 file holds one ACS, which every key sorted by an ACS uses,
// whatever number its segments were created with.
void oneacs(FileDef& def) {
  for (Key& key : def.keys)
    for (Segment& g : key.segs)
      if (g.flags & kfacs) g.acsno = 0;
}

// Reads the ACS rows of a version 2 file; their numbers must run from 0.
// Returns a status.
int readacs(Store& st) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(st.db, "SELECT n, block FROM rmacs ORDER BY n", -1, &s, nullptr);
  if (rc != SQLITE_OK) return sqlstatus(rc, stfilelocked);
  int status = stok;
  while (status == stok && (rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (sqlite3_column_int64(s, 0) != static_cast<int64_t>(st.def.acs.size()) ||
        sqlite3_column_bytes(s, 1) != acssize) {
      status = stio;
      break;
    }
    Acs acs;
    std::memcpy(acs.data(), sqlite3_column_blob(s, 1), acssize);
    st.def.acs.push_back(acs);
  }
  sqlite3_finalize(s);
  if (status != stok) return status;
  return rc == SQLITE_DONE ? stok : sqlstatus(rc, stfilelocked);
}

// 1 when the file, or the directory it lies in, cannot be written.
int unwritable(const char* path) {
  if (access(path, W_OK) != 0) return 1;
  std::string dir = path;
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
  return access(dir.c_str(), W_OK) != 0 ? 1 : 0;
}

// Opens the connection with the engine's settings; returns an SQLite code.
// The engine serves one thread (its handle table and held reads are plain
// module state), so a connection goes without SQLite's lock on every call.
int connect(const char* path, int flags, Store& st) {
  int rc = sqlite3_open_v2(path, &st.db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return rc;
  sqlite3_extended_result_codes(st.db, 0);
  sqlite3_busy_timeout(st.db, busyms);
  // Each write inside a user transaction is a savepoint. Its journal kept in
  // memory is emptied when the write ends; one spilled to a temporary file
  // is kept (and grows) until the transaction ends, one write in a long load
  // being enough to spill it.
  return sqlite3_exec(st.db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
}

// Writes schema and layout into a new database at path; returns a status.
int buildfile(const std::string& path, const FileDef& def) {
  Store st;
  int rc = connect(path.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, st);
  if (rc != SQLITE_OK) return rc == SQLITE_CANTOPEN ? stcreateio : sqlstatus(rc, stfilelocked);
  // The file is private until it is renamed into place, and dropped whole on
  // any failure: it needs no journal, and none is opened by name beside it.
  std::string sql = "PRAGMA journal_mode = OFF; PRAGMA application_id = " +
                    std::to_string(static_cast<int>(appid)) + "; BEGIN IMMEDIATE;";
  sql += schema;
  rc = storeexec(st, sql.c_str());
  if (rc == SQLITE_OK) rc = writelayout(st, def);
  if (rc == SQLITE_OK) rc = storeexec(st, "COMMIT");
  if (rc == SQLITE_OK) return stok;
  storeexec(st, "ROLLBACK");
  int status = sqlstatus(rc, stfilelocked);
  return status == stio ? stcreateio : status;
}

// Finalizes the kept statements and closes the connection.
void closestore(Store& st) {
  for (sqlite3_stmt*& s : st.stmts) {
    if (s) sqlite3_finalize(s);
    s = nullptr;
  }
  if (st.db) sqlite3_close_v2(st.db);
  st.db = nullptr;
}

// Status of an Open stopped by a change a killed writer left unfinished;
// never returned to a caller (storeopen settles it first).
constexpr int stpending = -1;

// Opens the connection (read-only, or for reading and writing) and reads the
// layout into st; stpending when a journal that must be rolled back stops a
// read-only connection. Returns a status.
int openlayout(const char* path, int readonly, Store& st) {
  closestore(st);
  st.def = FileDef();
  st.readonly = readonly;
  int rc = connect(path, readonly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, st);
  if (rc != SQLITE_OK) return sqlstatus(rc, stfilelocked);
  int oldform = 0;
  int status = readfilerow(st, &oldform);
  if (status != stok && sqlite3_extended_errcode(st.db) == SQLITE_READONLY_ROLLBACK) return stpending;
  if (status == stok && !oldform) status = readacs(st);
  if (status == stok) status = readsegments(st);
  if (status == stok && oldform) oneacs(st.def);
  if (status == stok && checklayout(st.def) != stok) status = stio;
  // A page cache of 1,000 KiB, half SQLite's default: the reports read most
  // pages once, so a larger cache holds pages never asked for again (the
  // questionnaire report's peak 10.3 against 8.3 MiB, as fast or a little
  // faster; Get Equal and rfutil's load and copy as fast). Set once the
  // layout is read, since the pragma reads the schema, which must not come
  // before the check for a change to roll back.
  if (status == stok && storeexec(st, "PRAGMA cache_size = -1000") != stok) status = stio;
  return status;
}

// Rolls back the unfinished change of the file at path: the storage library
// does so when a connection that may write first reads it. Returns a status.
int rollback(const char* path) {
  Store st;
  int rc = connect(path, SQLITE_OPEN_READWRITE, st);
  if (rc == SQLITE_OK) rc = storeexec(st, "SELECT count(*) FROM sqlite_schema");
  return rc == SQLITE_OK ? stok : sqlstatus(rc, stfilelocked);
}

// Opens, read-only, a private copy of path with its unfinished change rolled
// back, the board's files left as they are; the copy is gone from the folder
// once it is open. Status 14 when no copy can be made, with the reason.
int openrolledback(const char* path, Store& st) {
  for (int tries = 0; tries < 3; tries++) {
    std::string copy, why;
    int got = copywithjournal(path, &copy, &why);
    if (got == 2) return stfilelocked;
    if (got == 1) {
      // Rolled back meanwhile by someone who may write: the file itself serves.
      int status = openlayout(path, 1, st);
      if (status != stpending) return status;
      continue;
    }
    if (got < 0) {
      openreasontext() = journalname(path) + ": an interrupted change must be rolled back by a user who may write " +
                         path + " (" + why + ")";
      return stpreimage;
    }
    int status = rollback(copy.c_str());
    FileForm form = formunknown;
    struct stat sb;
    if (status == stok) status = probefile(copy.c_str(), &form, &sb);
    if (status == stok) status = openlayout(copy.c_str(), 1, st);
    dropcopy(copy);
    if (status == stpending) status = stio;
    return status;
  }
  return stfilelocked;
}

}  // namespace

Store::~Store() { closestore(*this); }

int sqlstatus(int rc, int lockstatus) {
  if ((rc & 0xFF) == SQLITE_NOMEM) noteoutofmemory();
  switch (rc & 0xFF) {
    case SQLITE_OK: case SQLITE_ROW: case SQLITE_DONE: return stok;
    case SQLITE_BUSY: case SQLITE_LOCKED: return lockstatus;
    case SQLITE_READONLY: return staccess;
    case SQLITE_FULL: return stdiskfull;
    case SQLITE_CANTOPEN: return stnofile;
    case SQLITE_PERM: case SQLITE_AUTH: return stpermission;
    case SQLITE_NOTADB: case SQLITE_CORRUPT: case SQLITE_IOERR: default: return stio;
  }
}

int preparestatus(Store& st) { return sqlstatus(sqlite3_errcode(st.db), streclocked); }

int rundone(sqlite3_stmt* q) {
  int rc = sqlite3_step(q);
  sqlite3_reset(q);
  return rc == SQLITE_DONE ? stok : sqlstatus(rc, streclocked);
}

int storeexec(Store& st, const char* sql) {
  return sqlite3_exec(st.db, sql, nullptr, nullptr, nullptr);
}


sqlite3_stmt* storestmt(Store& st, StmtId id) {
  sqlite3_stmt*& s = st.stmts[id];
  if (!s) {
    std::string sql = stmtsql(id);
    if (sqlite3_prepare_v3(st.db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
        SQLITE_OK) {
      s = nullptr;
      return nullptr;
    }
  }
  return s;
}

int storeopen(const char* path, int readonly, Store& st) {
  int maywrite = !unwritable(path);
  int status = openlayout(path, readonly || !maywrite, st);
  if (status != stpending) return status;
  // A killed writer's change is still in the file: an opener that may write
  // rolls it back (for this alone when it opens read-only) and opens again;
  // one that may not reads a private copy with the change rolled back.
  if (maywrite && rollback(path) == stok) {
    FileForm form = formunknown;
    struct stat sb;
    status = probefile(path, &form, &sb);
    if (status == stok) status = openlayout(path, readonly, st);
    if (status != stpending) return status;
  }
  return openrolledback(path, st);
}

int storesettle(const char* path, std::string* copy) {
  copy->clear();
  if (!journalbeside(path)) return stok;
  if (!unwritable(path) && rollback(path) == stok) return stok;
  std::string why;
  int got = copywithjournal(path, copy, &why);
  if (got == 2) return stfilelocked;
  if (got < 0) {
    openreasontext() = journalname(path) + ": an interrupted change must be rolled back by a user who may write " +
                       path + " (" + why + ")";
    return stpreimage;
  }
  if (got == 0) rollback(copy->c_str());
  return stok;
}

int storememory(const FileDef& def, Store& st) {
  int rc = connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, st);
  if (rc == SQLITE_OK) rc = storeexec(st, schema);
  if (rc == SQLITE_OK) rc = writelayout(st, def);
  if (rc != SQLITE_OK) return sqlstatus(rc, stfilelocked);
  st.def = def;
  st.readonly = 0;
  return stok;
}

// Creates a new record file. It is built in a private folder beside the
// target (no name there can be a link someone planted, and SQLite's journal
// of the new file lies there too) and renamed over the target at the end, with
// the old file's mode and owner: a failed Create leaves an old file as it was
// and no new one. Side files left at the target name are removed just before
// the rename (an old file's unfinished change rolled back first), so the new
// file is never taken with an earlier file's journal.
int storecreate(const char* path, const FileDef& def, int replace) {
  struct stat sb;
  int exists = lstat(path, &sb) == 0;
  if (exists) {
    if (!replace) return stexists;
    if (!S_ISREG(sb.st_mode)) return stcreateio;
  }
  safefile::Folder temp;
  if (temp.open(path) != 0) return stcreateio;
  int status = buildfile(temp.inner(), def);
  if (status == stok && exists && journalbeside(path)) rollback(path);
  if (status == stok && removesidefiles(path, nullptr) != 0) status = stcreateio;
  if (status == stok && temp.commit() != 0) status = stcreateio;
  return status;  // on failure the folder goes with temp
}

}  // namespace recmgr
