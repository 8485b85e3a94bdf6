#pragma once
// The SQLite database behind one record file: its schema, the layout stored in
// it, and the prepared statements kept while the file is open.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>

#include "recmgr/layout.h"

namespace recmgr {

// Statements kept per open file.
enum StmtId {
  // Index lookups; ?1 key number, ?2 sort image, ?3 sequence -> sk, seq, id, data.
  sqequal, sqnext, sqprev, sqgreater, sqge, sqless, sqle, sqfirst, sqlast,
  sqrecbyid,      // ?1 id -> data
  sqentrybyid,    // ?1 key, ?2 id -> sk, seq
  sqstepfirst, sqstepnext, sqsteplast, sqstepprev,  // ?1 id -> id, data
  sqhaskey,       // ?1 key, ?2 sk -> 1 when some entry has that image
  sqinsrec,       // ?1 id or null, ?2 data
  sqinsidx,       // ?1 k, ?2 sk, ?3 seq, ?4 id
  squpdrec,       // ?1 id, ?2 data
  sqdelrec,       // ?1 id
  sqdelidx,       // ?1 k, ?2 id
  sqcounts,       // -> nrecs, nextseq
  sqsetcounts,    // ?1 nrecs, ?2 nextseq
  squniq,         // -> k, uniq
  sqadduniq,      // ?1 k, ?2 delta
  // The statements a kept walk steps along the index (cursor.cpp), without a
  // LIMIT: Next (Previous) is the rest of the current value's duplicates
  // (?1 key, ?2 sort image, ?3 sequence), then the values past it (?1, ?2).
  // Every condition is a range of the index, so no row is tested again.
  sqwalknext, sqwalkprev, sqwalknextpast, sqwalkprevpast,
  sqcount
};

// Number of lookup kinds (equal ... last).
constexpr int lookupkinds = sqlast - sqequal + 1;

struct Store {
  sqlite3* db = nullptr;
  int readonly = 0;
  FileDef def;
  std::array<sqlite3_stmt*, sqcount> stmts{};
  // The record count and next sequence number kept in memory while the writes
  // of a user transaction take no savepoint (holdcounts, set by txn.cpp), and
  // written to rmfile before its commit; held = 1 while they are newer than
  // the row (rows.cpp).
  int holdcounts = 0;
  int held = 0;
  int64_t heldrecs = 0, heldseq = 0;

  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();
};

// Busy timeout of every connection, in milliseconds: a call that meets
// another process's lock waits this long for it (a commit of the board takes
// milliseconds); a lock held longer is reported as a locked status, which the
// program takes as fatal.
constexpr int busyms = 3000;

// Creates a new, empty record file with the layout; replace=0 refuses an
// existing file (stexists). Returns a status.
int storecreate(const char* path, const FileDef& def, int replace);

// Opens an existing record file; readonly=1 never writes. Returns a status.
int storeopen(const char* path, int readonly, Store& st);

// For a reader that opens a file's database itself (rfutil recover): a change
// a killed writer left unfinished is rolled back when the opener may write;
// else *copy gets a private copy with it rolled back, to read instead (drop it
// with dropcopy, journal.h). Returns a status: 14 with the reason when neither
// can be done.
int storesettle(const char* path, std::string* copy);

// Opens a new, empty store in memory with the layout (schema and layout rows
// written, no records). It can be written until the caller sets readonly.
// Returns a status.
int storememory(const FileDef& def, Store& st);

// The prepared statement (reset, bindings cleared), or null when preparing failed.
sqlite3_stmt* storestmt(Store& st, StmtId id);

// Status for an SQLite result code; lockstatus is the status for a lock.
// SQLITE_NOMEM is remembered for outofmemory() (fileform.h).
int sqlstatus(int rc, int lockstatus);

// Status of a statement storestmt could not prepare (streclocked for a lock).
int preparestatus(Store& st);

// Steps a statement that returns no rows and resets it; returns a status.
int rundone(sqlite3_stmt* q);

// Runs one SQL text without results; returns the SQLite result code.
int storeexec(Store& st, const char* sql);

}  // namespace recmgr
