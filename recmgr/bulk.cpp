// Bulk loads: many Inserts into one file of ours inside a user transaction.
// The records are written as they come, each with the identity and the
// sequence numbers an Insert would give it; their index entries are staged
// in a temporary table and written after the last record, sorted by SQLite's
// sorter, so that the index B-tree is filled in its own order instead of one
// entry at a random place per key and record. The duplicate checks and the
// unique value counts are then made in one ordered pass over the index.
// The staging table and the sorter's runs live in SQLite's temporary files
// (temp_store FILE while the load lasts), which the storage library removes
// from the folder as it opens them, so that memory stays within the page
// caches and nothing is left behind by a failure or a kill.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/engine.h"
#include "recmgr/rows.h"

namespace recmgr {
namespace {

// SQLite's own temporary files get a name, are opened and then unlinked: a
// kill between the two leaves an empty file behind. Through this layer over
// the default file system they are made without a name (O_TMPFILE, where the
// folder's file system has it): a file private to this connection, so it
// needs no locks. Every other open goes to the default unchanged.
sqlite3_vfs* base = nullptr;
sqlite3_vfs tempvfs;

struct TempFile {
  sqlite3_file head;
  int fd;
};

// The folder SQLite would take for its temporary files.
const char* tempfolder() {
  const char* dirs[] = {std::getenv("SQLITE_TMPDIR"), std::getenv("TMPDIR"), "/var/tmp", "/usr/tmp", "/tmp"};
  for (const char* d : dirs)
    if (d && *d && access(d, W_OK | X_OK) == 0) return d;
  return ".";
}

int fdof(sqlite3_file* f) { return reinterpret_cast<TempFile*>(f)->fd; }

int tclose(sqlite3_file* f) {
  close(fdof(f));
  return SQLITE_OK;
}
int tread(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
  char* p = static_cast<char*>(buf);
  int got = 0;
  while (got < n) {
    ssize_t r = pread(fdof(f), p + got, size_t(n - got), at + got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return SQLITE_IOERR_READ;
    if (r == 0) break;
    got += int(r);
  }
  if (got == n) return SQLITE_OK;
  std::memset(p + got, 0, size_t(n - got));
  return SQLITE_IOERR_SHORT_READ;
}
int twrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  const char* p = static_cast<const char*>(buf);
  int done = 0;
  while (done < n) {
    ssize_t w = pwrite(fdof(f), p + done, size_t(n - done), at + done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    done += int(w);
  }
  return SQLITE_OK;
}
int ttruncate(sqlite3_file* f, sqlite3_int64 size) {
  return ftruncate(fdof(f), size) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
}
int tsync(sqlite3_file*, int) { return SQLITE_OK; }  // gone with the process anyway
int tsize(sqlite3_file* f, sqlite3_int64* size) {
  struct stat sb;
  if (fstat(fdof(f), &sb) != 0) return SQLITE_IOERR_FSTAT;
  *size = sb.st_size;
  return SQLITE_OK;
}
int tlock(sqlite3_file*, int) { return SQLITE_OK; }
int treserved(sqlite3_file*, int* out) {
  *out = 0;
  return SQLITE_OK;
}
int tcontrol(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int tsector(sqlite3_file*) { return 4096; }
int tdevice(sqlite3_file*) { return 0; }

const sqlite3_io_methods tempmethods = {1, tclose, tread, twrite, ttruncate, tsync, tsize, tlock, tlock,
                                        treserved, tcontrol, tsector, tdevice,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int tempopen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outflags) {
  if (name || !(flags & SQLITE_OPEN_DELETEONCLOSE)) return base->xOpen(base, name, file, flags, outflags);
  int fd = open(tempfolder(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return base->xOpen(base, name, file, flags, outflags);
  TempFile* t = reinterpret_cast<TempFile*>(file);
  t->head.pMethods = &tempmethods;
  t->fd = fd;
  if (outflags) *outflags = flags;
  return SQLITE_OK;
}

// Makes the layer the default for the connections opened from now on.
int registertempvfs() {
  if (sqlite3_initialize() != SQLITE_OK || !(base = sqlite3_vfs_find(nullptr))) return 0;
  tempvfs = *base;
  tempvfs.szOsFile = base->szOsFile > int(sizeof(TempFile)) ? base->szOsFile : int(sizeof(TempFile));
  tempvfs.zName = "rodazir-temp";
  tempvfs.xOpen = tempopen;
  return sqlite3_vfs_register(&tempvfs, 1) == SQLITE_OK;
}
const int tempvfsready = registertempvfs();

// The load under way (one at a time).
struct Bulk {
  OpenFile* f = nullptr;
  sqlite3_stmt* stage = nullptr;  // INSERT INTO temp.rmbulk
  int64_t nrecs = 0;              // records before the load
  int64_t seq = 0;                // the next sequence number
  int64_t firstid = 1;            // identity of the first loaded record
  int64_t nextid = 1;
  std::vector<uint8_t> rec;
};
Bulk b;

// Page cache of the temporary database and the sorter, in KiB (SQLite's
// negative cache_size): what the load holds in memory beyond the file's own.
constexpr const char* tempsettings =
    "PRAGMA temp_store = FILE; PRAGMA temp.cache_size = -4096";

// 1 when an Insert into the layout would fill in a value from the records
// already there (autoincrement): such files keep one Insert per record.
int fillsvalues(const FileDef& def) {
  for (const Key& key : def.keys)
    for (const Segment& g : key.segs)
      if (segtype(g) == ktautoinc) return 1;
  return 0;
}

// Status of the last failed statement on the file's connection.
int laststatus(Store& s) { return sqlstatus(sqlite3_errcode(s.db), streclocked); }

int exec(Store& s, const char* sql) {
  int rc = storeexec(s, sql);
  return rc == SQLITE_OK ? stok : sqlstatus(rc, streclocked);
}

// The identity SQLite gives the next record row: one above the largest.
int nextrowid(Store& s, int64_t* id) {
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(s.db, "SELECT max(id) FROM rmrec", -1, &q, nullptr);
  if (rc != SQLITE_OK) return laststatus(s);
  rc = sqlite3_step(q);
  *id = rc == SQLITE_ROW ? sqlite3_column_int64(q, 0) + 1 : 1;
  sqlite3_finalize(q);
  return rc == SQLITE_ROW ? stok : sqlstatus(rc, streclocked);
}

// What one ordered pass over key k's entries finds: the unique values the
// load adds, and the first loaded record (1-based) that repeats a value of
// a key without duplicates (0 none).
int passkey(Store& s, int k, int64_t* added, uint64_t* failed) {
  sqlite3_stmt* q = nullptr;
  int rc = sqlite3_prepare_v2(s.db, "SELECT sk, id FROM rmidx WHERE k = ?1 ORDER BY sk, seq", -1, &q,
                              nullptr);
  if (rc != SQLITE_OK) return laststatus(s);
  sqlite3_bind_int(q, 1, k);
  int unique = !keydups(s.def.keys[static_cast<size_t>(k)]);
  std::string last;
  int64_t group = 0;  // entries of the group so far
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    const char* sk = static_cast<const char*>(sqlite3_column_blob(q, 0));
    size_t n = static_cast<size_t>(sqlite3_column_bytes(q, 0));
    int64_t id = sqlite3_column_int64(q, 1);
    int isnew = id >= b.firstid;
    if (group == 0 || last.size() != n || std::memcmp(last.data(), sk, n) != 0) {
      last.assign(sk ? sk : "", n);
      group = 0;
      if (isnew) ++*added;  // a value new to the key: its first entry is new
    }
    // Entries of a group go by sequence, those from before the load first:
    // an Insert of any but the first would have been refused.
    if (unique && group > 0 && isnew) {
      uint64_t at = static_cast<uint64_t>(id - b.firstid + 1);
      if (*failed == 0 || at < *failed) *failed = at;
    }
    ++group;
  }
  sqlite3_finalize(q);
  return rc == SQLITE_DONE ? stok : sqlstatus(rc, streclocked);
}

// Adds each key's new unique values to its count.
int addunique(Store& s, int k, int64_t added) {
  sqlite3_stmt* q = storestmt(s, sqadduniq);
  if (!q) return preparestatus(s);
  sqlite3_bind_int(q, 1, k);
  sqlite3_bind_int64(q, 2, added);
  return rundone(q);
}

// Writes the staged entries into the index in its order. The index by
// record is dropped and built again afterwards when the load at least
// doubles the file (a build by sorting beats one random insert per entry).
int writeentries(Store& s) {
  int rebuild = b.nextid - b.firstid >= b.nrecs;
  int st = rebuild ? exec(s, "DROP INDEX rmidxid") : stok;
  if (st == stok)
    st = exec(s, "INSERT INTO rmidx(k, sk, seq, id) SELECT k, sk, seq, id FROM temp.rmbulk ORDER BY k, sk, seq");
  if (st == stok && rebuild) st = exec(s, "CREATE INDEX rmidxid ON rmidx(id, k)");
  return st;
}

}  // namespace

int bulkstart(uint8_t* pos, int* fast) {
  *fast = 0;
  OpenFile* f = nullptr;
  int st = findfile(pos, &f);
  if (st != stok) return st;
  // Only as the file's first write of the transaction: the temporary store
  // cannot change inside one.
  if (b.f || !txnopen() || f->intxn || f->form != formours || f->store.readonly || fillsvalues(f->store.def))
    return stok;
  idle();  // no held read on the file stays open across the write
  Store& s = f->store;
  if (exec(s, tempsettings) != stok) return stok;
  int was = bulkwrites(1);
  st = writebegin(*f);  // the file's user transaction, no savepoint, counts held
  bulkwrites(was);
  if (st != stok) return st;
  b = Bulk();
  b.f = f;
  st = getcounts(s, &b.nrecs, &b.seq);
  if (st == stok) st = nextrowid(s, &b.firstid);
  b.nextid = b.firstid;
  if (st == stok)
    st = exec(s, "DROP TABLE IF EXISTS temp.rmbulk; CREATE TEMP TABLE rmbulk(k INTEGER, sk BLOB, seq INTEGER, id INTEGER)");
  if (st == stok &&
      sqlite3_prepare_v2(s.db, "INSERT INTO temp.rmbulk VALUES(?1, ?2, ?3, ?4)", -1, &b.stage, nullptr) != SQLITE_OK)
    st = laststatus(s);
  if (st != stok) {
    bulkdone(*f);
    return st;
  }
  *fast = 1;
  return stok;
}

int bulkadd(const void* data, uint16_t len) {
  if (!b.f) return stnotopen;
  Store& s = b.f->store;
  const FileDef& def = s.def;
  if (len < def.reclen) return stdatabuf;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  b.rec.assign(p, p + ((def.fileflags & ffvariable) ? len : def.reclen));
  if (b.nextid > 0xFFFFFFFFLL) return stdiskfull;  // as an Insert past the last identity
  sqlite3_stmt* q = storestmt(s, sqinsrec);
  if (!q) return preparestatus(s);
  sqlite3_bind_int64(q, 1, b.nextid);
  sqlite3_bind_blob(q, 2, b.rec.data(), static_cast<int>(b.rec.size()), SQLITE_STATIC);
  int st = rundone(q);
  std::vector<Entry> entries = recentries(def, b.rec.data());
  for (size_t k = 0; k < entries.size() && st == stok; k++) {
    if (!entries[k].present) continue;
    // As addentry: repeating duplicates go by identity; every entry takes a
    // sequence number.
    int64_t seq = b.seq++;
    if (def.keys[k].segs[0].flags & kfrepeat) seq = b.nextid;
    sqlite3_bind_int(b.stage, 1, static_cast<int>(k));
    sqlite3_bind_blob(b.stage, 2, entries[k].sk.data(), static_cast<int>(entries[k].sk.size()), SQLITE_STATIC);
    sqlite3_bind_int64(b.stage, 3, seq);
    sqlite3_bind_int64(b.stage, 4, b.nextid);
    st = rundone(b.stage);
  }
  if (st == stok) b.nextid++;
  return st;
}

int bulkfinish(uint64_t* failed) {
  *failed = 0;
  if (!b.f) return stnotopen;
  Store& s = b.f->store;
  int st = writeentries(s);
  std::vector<int64_t> added(s.def.keys.size(), 0);
  for (size_t k = 0; k < s.def.keys.size() && st == stok; k++)
    st = passkey(s, static_cast<int>(k), &added[k], failed);
  if (st == stok && *failed) st = stdupkey;
  for (size_t k = 0; k < s.def.keys.size() && st == stok; k++)
    if (added[k]) st = addunique(s, static_cast<int>(k), added[k]);
  if (st == stok) st = setcounts(s, b.nrecs + (b.nextid - b.firstid), b.seq);
  if (st == stok) st = exec(s, "DROP TABLE temp.rmbulk");
  sqlite3_finalize(b.stage);
  b.stage = nullptr;
  return st;
}

void bulkdone(OpenFile& f) {
  if (b.f != &f) return;
  if (b.stage) sqlite3_finalize(b.stage);
  b = Bulk();
  storeexec(f.store, "PRAGMA temp_store = MEMORY");
}

}  // namespace recmgr
