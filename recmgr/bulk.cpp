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
#include "recmgr/collate.h"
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
  // 1 when every record has an entry in every key: the entries are then made
  // from the record rows after the last record (sequence numbers follow from
  // the identities) instead of staged.
  int derive = 0;
  int written = 0;     // the entries are in the index already (a copy)
  int attached = 0;    // a copy's source is attached as rmsrc
  std::vector<uint8_t> rec;
};
Bulk b;

// Page cache of the temporary database and the sorter, in KiB (SQLite's
// negative cache_size): what the load holds in memory beyond the file's own.
// The sorter sorts its runs on a second thread (about a fifth less time for
// the index entries of a large load, for some 4 MiB more).
constexpr const char* tempsettings =
    "PRAGMA temp_store = FILE; PRAGMA temp.cache_size = -4096; PRAGMA threads = 2";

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

// 1 when no key of the layout can be null: every record then has one entry
// per key.
int nonullkeys(const FileDef& def) {
  for (const Key& key : def.keys)
    if (!key.segs.empty() && (key.segs[0].flags & (kfnullall | kfnullany))) return 0;
  return 1;
}

// rmsortimage(k, data): the sort image of key k of the record (null for a
// null key), by the layout of the file being loaded.
void sortimage(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const FileDef& def = *static_cast<const FileDef*>(sqlite3_user_data(ctx));
  int64_t k = sqlite3_value_int64(argv[0]);
  const uint8_t* rec = static_cast<const uint8_t*>(sqlite3_value_blob(argv[1]));
  if (k < 0 || size_t(k) >= def.keys.size() || !rec || sqlite3_value_bytes(argv[1]) < def.reclen) {
    sqlite3_result_error(ctx, "rmsortimage: no such key or a short record", -1);
    return;
  }
  const Key& key = def.keys[size_t(k)];
  if (keyisnull(key, rec)) return;
  uint8_t value[maxkeylen + 1];
  keyfromrecord(key, rec, value);
  std::string sk;
  keyimage(key, value, def.acs, sk);
  sqlite3_result_blob(ctx, sk.data(), int(sk.size()), SQLITE_TRANSIENT);
}

// The keys as rows (k, repeating): the VALUES of a statement's keys table.
std::string keyrows(const FileDef& def) {
  std::string v;
  for (size_t k = 0; k < def.keys.size(); k++)
    v += std::string(k ? ", (" : "(") + std::to_string(k) + ", " +
         ((def.keys[k].segs[0].flags & kfrepeat) ? "1" : "0") + ")";
  return v;
}

// The sequence number an Insert gives the entry of key k of the record with
// identity idexpr when every record has an entry per key (b.derive): the
// entries take numbers record by record, key by key; a repeating duplicate
// is ordered by the record's identity instead.
std::string seqexpr(const std::string& id) {
  return "CASE WHEN kk.rep THEN " + id + " ELSE " + std::to_string(b.seq) + " + (" + id + " - " +
         std::to_string(b.firstid) + ") * " + std::to_string(b.f->store.def.keys.size()) + " + kk.k END";
}

// Runs a statement of the load with one integer parameter; a status.
int run1(Store& s, const std::string& sql, int64_t p, int64_t* changes = nullptr) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(s.db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return laststatus(s);
  if (sqlite3_bind_parameter_count(q) > 0) sqlite3_bind_int64(q, 1, p);
  int rc = sqlite3_step(q);
  if (changes) *changes = sqlite3_changes64(s.db);
  sqlite3_finalize(q);
  return rc == SQLITE_DONE ? stok : sqlstatus(rc, streclocked);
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

// Writes the staged entries into the index in its order. The index by
// record is dropped and built again afterwards when the load at least
// doubles the file (a build by sorting beats one random insert per entry).
// select gives the rows (k, sk, seq, id) in any order.
int sortentries(Store& s, const std::string& select) {
  int rebuild = b.nextid - b.firstid >= b.nrecs;
  int st = rebuild ? exec(s, "DROP INDEX rmidxid") : stok;
  if (st == stok) st = exec(s, ("INSERT INTO rmidx(k, sk, seq, id) " + select + " ORDER BY 1, 2, 3").c_str());
  if (st == stok && rebuild) st = exec(s, "CREATE INDEX rmidxid ON rmidx(id, k)");
  return st;
}

// The entries of the records loaded, made from their rows by the layout.
std::string derived() {
  return "WITH kk(k, rep) AS (VALUES " + keyrows(b.f->store.def) + ") SELECT kk.k, rmsortimage(kk.k, r.data), " +
         seqexpr("r.id") + ", r.id FROM rmrec r CROSS JOIN kk WHERE r.id >= " + std::to_string(b.firstid);
}

int writeentries(Store& s) {
  if (b.written) return stok;
  if (b.derive) {
    int st = sortentries(s, derived());
    b.seq += (b.nextid - b.firstid) * int64_t(s.def.keys.size());
    return st;
  }
  return sortentries(s, "SELECT k, sk, seq, id FROM temp.rmbulk");
}

}  // namespace

namespace {

// 1 when f may take a bulk load: the file's first write in the transaction.
int bulkable(const OpenFile& f) {
  return !b.f && txnopen() && !f.intxn && f.form == formours && !f.store.readonly && !fillsvalues(f.store.def);
}

// Begins the load of f: its user transaction, the counts, the staging.
int beginload(OpenFile* f) {
  Store& s = f->store;
  if (exec(s, tempsettings) != stok) return -1;
  int was = bulkwrites(1);
  int st = writebegin(*f, b.attached);  // the file's user transaction, no savepoint, counts held
  bulkwrites(was);
  if (st != stok) return st;
  int attached = b.attached;
  b = Bulk();
  b.f = f;
  b.attached = attached;
  b.derive = nonullkeys(s.def);
  st = getcounts(s, &b.nrecs, &b.seq);
  if (st == stok) st = nextrowid(s, &b.firstid);
  b.nextid = b.firstid;
  if (st == stok && b.derive &&
      sqlite3_create_function_v2(s.db, "rmsortimage", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                 &s.def, sortimage, nullptr, nullptr, nullptr) != SQLITE_OK)
    st = laststatus(s);
  if (st == stok && !b.derive)
    st = exec(s, "DROP TABLE IF EXISTS temp.rmbulk; CREATE TEMP TABLE rmbulk(k INTEGER, sk BLOB, seq INTEGER, id INTEGER)");
  if (st == stok && !b.derive &&
      sqlite3_prepare_v2(s.db, "INSERT INTO temp.rmbulk VALUES(?1, ?2, ?3, ?4)", -1, &b.stage, nullptr) != SQLITE_OK)
    st = laststatus(s);
  return st;  // after a failure the caller's Abort ends the load (bulkdone)
}

// The first row of a query of integers on the load's connection into out
// (nulls as 0); a status.
int ints(Store& s, const char* sql, std::vector<int64_t>& out) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(s.db, sql, -1, &q, nullptr) != SQLITE_OK) return laststatus(s);
  int rc = sqlite3_step(q);
  for (int c = 0; rc == SQLITE_ROW && c < sqlite3_column_count(q); c++) out.push_back(sqlite3_column_int64(q, c));
  sqlite3_finalize(q);
  return rc == SQLITE_ROW ? stok : sqlstatus(rc, streclocked);
}

// Attaches the source's database as rmsrc when the name the source's
// connection opened is still that file (not a private copy made to roll
// back an unfinished change): 1 when attached.
int attachsource(Store& s, const OpenFile& src) {
  const char* path = sqlite3_db_filename(src.store.db, "main");
  struct stat sb;
  if (!path || !*path || stat(path, &sb) != 0 || sb.st_dev != src.dev || sb.st_ino != src.ino) return 0;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(s.db, "ATTACH ?1 AS rmsrc", -1, &q, nullptr) != SQLITE_OK) return 0;
  sqlite3_bind_text(q, 1, path, -1, SQLITE_TRANSIENT);
  int rc = sqlite3_step(q);
  sqlite3_finalize(q);
  if (rc != SQLITE_DONE) return 0;
  if (stat(path, &sb) == 0 && sb.st_dev == src.dev && sb.st_ino == src.ino) return 1;
  storeexec(s, "DETACH rmsrc");
  return 0;
}

// 1 when the source's keys and collating sequences are the target's: its
// sort images are then the target's.
int samekeys(Store& s) {
  std::vector<int64_t> n;
  const char* sql =
      "SELECT (SELECT count(*) FROM (SELECT * FROM main.rmseg EXCEPT SELECT * FROM rmsrc.rmseg)) +"
      " (SELECT count(*) FROM (SELECT * FROM rmsrc.rmseg EXCEPT SELECT * FROM main.rmseg)) +"
      " (SELECT count(*) FROM (SELECT * FROM main.rmacs EXCEPT SELECT * FROM rmsrc.rmacs)) +"
      " (SELECT count(*) FROM (SELECT * FROM rmsrc.rmacs EXCEPT SELECT * FROM main.rmacs))";
  return ints(s, sql, n) == stok && n.size() == 1 && n[0] == 0;
}

// Writes the source's entries renumbered: a record's new identity is its old
// one plus delta, its entries' sequence numbers those the Inserts give.
// Where those are the source's rows unchanged (the target numbered on from
// the source's numbers), the rows are taken as they are and in their order;
// into an empty target SQLite then copies the index by record too.
int copyentries(Store& s, int64_t delta) {
  std::string seq = seqexpr("(i.id + " + std::to_string(delta) + ")");
  std::string from = "WITH kk(k, rep) AS (VALUES " + keyrows(s.def) + ") ";
  if (delta == 0) {
    std::vector<int64_t> n;
    std::string sql = from + "SELECT count(*), count(*) FILTER (WHERE i.seq IS NOT " + seq +
                      ") FROM rmsrc.rmidx i JOIN kk ON kk.k = i.k";
    int st = ints(s, sql.c_str(), n);
    if (st != stok) return st;
    if (n[1] == 0 && n[0] == (b.nextid - b.firstid) * int64_t(s.def.keys.size()))
      return b.nrecs == 0 ? exec(s, "INSERT INTO main.rmidx SELECT * FROM rmsrc.rmidx")
                          : sortentries(s, "SELECT k, sk, seq, id FROM rmsrc.rmidx");
  }
  return sortentries(s, from + "SELECT i.k, i.sk, " + seq + ", i.id + " + std::to_string(delta) +
                            " FROM rmsrc.rmidx i JOIN kk ON kk.k = i.k");
}

// The records and entries of the attached source, by statements; *whole = 1
// when done, 0 when the source is not numbered 1 apart (the caller then
// copies record by record).
int copyrows(Store& s, int samelayout, uint64_t* copied, int* whole) {
  std::vector<int64_t> r;
  int st = ints(s, "SELECT coalesce(max(id) - min(id) + 1, 0), min(id), (SELECT nrecs FROM rmsrc.rmfile) FROM rmsrc.rmrec", r);
  if (st != stok) return st;
  int64_t span = r[0];
  if (span != r[2]) return stok;
  int64_t delta = b.firstid - r[1], n = 0;
  if (b.nextid + span - 1 > 0xFFFFFFFFLL) return stok;  // an Insert says the file is full
  st = exec(s, "SAVEPOINT rmcopy");
  if (st != stok) return st;
  if (span && delta == 0 && b.nrecs == 0)
    st = run1(s, "INSERT INTO main.rmrec SELECT * FROM rmsrc.rmrec", 0, &n);
  else if (span)
    st = run1(s, "INSERT INTO main.rmrec(id, data) SELECT id + ?1, data FROM rmsrc.rmrec ORDER BY id", delta, &n);
  if (st == stok && n != span) {  // the stored count was not the number of rows
    st = exec(s, "ROLLBACK TO rmcopy; RELEASE rmcopy");
    return st;
  }
  b.nextid = b.firstid + n;
  if (st == stok && samelayout) {
    st = copyentries(s, delta);
    b.seq += n * int64_t(s.def.keys.size());
  } else if (st == stok) {
    st = writeentries(s);
  }
  b.written = 1;
  if (st == stok) st = exec(s, "RELEASE rmcopy");
  if (st == stok) {
    *copied = static_cast<uint64_t>(n);
    *whole = 1;
  }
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
  if (!bulkable(*f)) return stok;
  idle();  // no held read on the file stays open across the write
  st = beginload(f);
  if (st == -1) return stok;
  *fast = st == stok;
  return st;
}

int bulkcopy(uint8_t* pos, uint8_t* srcpos, int* fast, uint64_t* copied, int* whole) {
  *fast = *whole = 0;
  *copied = 0;
  OpenFile *f = nullptr, *src = nullptr;
  int st = findfile(pos, &f);
  if (st == stok) st = findfile(srcpos, &src);
  if (st != stok) return st;
  if (!bulkable(*f)) return stok;
  const FileDef &d = f->store.def, &sd = src->store.def;
  int fits = src->form == formours && !src->legacy && nonullkeys(d) && d.reclen == sd.reclen &&
             (d.fileflags & ffvariable) == (sd.fileflags & ffvariable);
  idle();
  Store& s = f->store;
  b.attached = fits && attachsource(s, *src);
  int same = b.attached && nonullkeys(sd) && samekeys(s);
  st = beginload(f);
  if (st != stok && !b.f && b.attached) {  // the transaction did not begin
    storeexec(s, "DETACH rmsrc");
    b.attached = 0;
  }
  if (st == -1) return stok;
  if (st != stok) return st;
  *fast = 1;
  return b.attached ? copyrows(s, same, copied, whole) : stok;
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
  if (b.derive) {
    if (st == stok) b.nextid++;
    return st;
  }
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
    if (added[k]) st = adduniq(s, static_cast<int>(k), added[k]);
  if (st == stok) st = setcounts(s, b.nrecs + (b.nextid - b.firstid), b.seq);
  if (st == stok && !b.derive) st = exec(s, "DROP TABLE temp.rmbulk");
  sqlite3_finalize(b.stage);
  b.stage = nullptr;
  return st;
}

void bulkdone(OpenFile& f) {
  if (b.f != &f) return;
  if (b.stage) sqlite3_finalize(b.stage);
  int attached = b.attached;
  b = Bulk();
  storeexec(f.store, "PRAGMA temp_store = MEMORY; PRAGMA threads = 0");
  if (attached) storeexec(f.store, "DETACH rmsrc");
}

}  // namespace recmgr
