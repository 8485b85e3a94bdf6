// Kept walks: a run of Get Next (or Get Previous) calls on one key path steps
// one SQLite statement along the index instead of binding and seeking a new
// lookup for every call.
//
// A walk from the currency (sort image s, sequence q) is the entries after
// it in the index: the rest of the duplicates of s (sequence past q), then
// the entries of the values past s. Each part is one statement whose
// condition is a range of the index, so SQLite seeks once and tests no row
// again (a row-value condition, as the Next lookup has, is tested on every
// row); the walk steps the first, and once it is done binds the second from
// the currency, whose image is still s. Each step gives the entry the lookup
// would give from the currency the step before left. That holds as long as
// the file is unchanged and the currency is the one the last step set: the
// run is within one held read transaction (so no commit, ours or another
// process's, can come between two steps) and no other call touched the file
// (recmgr.cpp drops the walk before any other call on the file, before a
// write to the file through any open of it, and drops every walk before any
// transaction operation, open or close, and before a held read ends).
#include "recmgr/codes.h"
#include "recmgr/engine.h"
#include "recmgr/store.h"

namespace recmgr {
namespace {

// The statement of a walk's direction (0 next, 1 previous) and part (0 the
// current value's duplicates, 1 the values past it).
StmtId walkstmt(int on, int part) {
  static constexpr StmtId ids[2][2] = {{sqwalknext, sqwalknextpast}, {sqwalkprev, sqwalkprevpast}};
  return ids[on][part];
}

// Binds the part's statement from the currency; null when it cannot be prepared.
sqlite3_stmt* walkbind(OpenFile& f, int part) {
  sqlite3_stmt* q = storestmt(f.store, walkstmt(f.walk.on, part));
  if (!q) return nullptr;
  sqlite3_bind_int(q, 1, f.walk.keynum);
  sqlite3_bind_blob(q, 2, f.lsk.data(), static_cast<int>(f.lsk.size()), SQLITE_TRANSIENT);
  if (part == 0) sqlite3_bind_int64(q, 3, f.lseq);
  f.walk.part = part;
  return q;
}

}  // namespace

void walkdrop(OpenFile& f) {
  if (f.walk.on < 0) return;
  sqlite3_reset(storestmt(f.store, walkstmt(f.walk.on, f.walk.part)));
  f.walk.on = -1;
}

void walkdropall() { eachfile(walkdrop); }

int walkfor(OpenFile& f, const Call& c) {
  if ((c.op != opgetnext && c.op != opgetprev) || c.keyonly || f.legacy) return 0;
  uint64_t serial = heldread(f.store.db);
  if (!serial) return 0;
  Walk& w = f.walk;
  int which = c.op == opgetnext ? 0 : 1;
  if (w.on == which && w.keynum == c.keynum && w.serial == serial) return 1;
  // Both statements prepared before the walk starts, so a step never meets
  // a statement that cannot be had.
  if (!storestmt(f.store, walkstmt(which, 0)) || !storestmt(f.store, walkstmt(which, 1))) return 0;
  walkdrop(f);
  w.on = which;
  w.keynum = c.keynum;
  w.serial = serial;
  walkbind(f, 0);
  return 1;
}

int walkstep(OpenFile& f, sqlite3_stmt** q) {
  *q = f.store.stmts[walkstmt(f.walk.on, f.walk.part)];
  int rc = sqlite3_step(*q);
  if (rc != SQLITE_DONE || f.walk.part != 0) return rc;
  sqlite3_reset(*q);
  *q = walkbind(f, 1);
  return *q ? sqlite3_step(*q) : SQLITE_ERROR;
}

void walkafter(OpenFile& f, int kept) {
  if (!kept) walkdrop(f);
}

}  // namespace recmgr
