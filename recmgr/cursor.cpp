// Kept walks: a run of Get Next (or Get Previous) calls on one key path steps
// one SQLite statement along the index instead of binding and seeking a new
// lookup for every call.
//
// The kept statement is the lookup of Next (Previous) without its LIMIT, bound
// from the currency of the first call of the run; each step gives the entry
// the lookup would give from the currency the step before left. That holds as
// long as the file is unchanged and the currency is the one the last step set:
// the run is within one held read transaction (so no commit, ours or another
// process's, can come between two steps) and no other call touched the file
// (recmgr.cpp drops the walk before any other call on the file, before a
// write to the file through any open of it, and drops every walk before any
// transaction operation, open or close, and before a held read ends).
#include "recmgr/codes.h"
#include "recmgr/engine.h"
#include "recmgr/store.h"

namespace recmgr {

void walkdrop(OpenFile& f) {
  if (f.walk.on < 0) return;
  sqlite3_reset(storestmt(f.store, f.walk.on == 0 ? sqwalknext : sqwalkprev));
  f.walk.on = -1;
}

void walkdropall() { eachfile(walkdrop); }

sqlite3_stmt* walkfor(OpenFile& f, const Call& c) {
  if ((c.op != opgetnext && c.op != opgetprev) || c.keyonly || f.legacy) return nullptr;
  uint64_t serial = heldread(f.store.db);
  if (!serial) return nullptr;
  Walk& w = f.walk;
  int which = c.op == opgetnext ? 0 : 1;
  sqlite3_stmt* q = storestmt(f.store, which == 0 ? sqwalknext : sqwalkprev);
  if (!q) return nullptr;
  if (w.on == which && w.keynum == c.keynum && w.serial == serial) return q;
  walkdrop(f);
  sqlite3_bind_int(q, 1, c.keynum);
  sqlite3_bind_blob(q, 2, f.lsk.data(), static_cast<int>(f.lsk.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(q, 3, f.lseq);
  w.on = which;
  w.keynum = c.keynum;
  w.serial = serial;
  return q;
}

void walkafter(OpenFile& f, int kept) {
  if (!kept) walkdrop(f);
}

}  // namespace recmgr
