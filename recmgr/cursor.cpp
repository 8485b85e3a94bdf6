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
// (recmgr.cpp drops the walk before any other call on the file, and drops
// every walk before any write, transaction operation or close, and before a
// held read ends).
#include "recmgr/codes.h"
#include "recmgr/engine.h"

namespace recmgr {

struct Walk {
  sqlite3_stmt* q[2] = {nullptr, nullptr};  // Next, Previous
  int on = -1;                              // the statement positioned, -1 none
  int keynum = 0;
  uint64_t serial = 0;                      // the held read it is positioned in
};

void WalkEnd::operator()(Walk* w) const {
  for (sqlite3_stmt* q : w->q) sqlite3_finalize(q);
  delete w;
}

void walkdrop(OpenFile& f) {
  Walk* w = f.walk.get();
  if (!w || w->on < 0) return;
  sqlite3_reset(w->q[w->on]);
  w->on = -1;
}

void walkdropall() { eachfile(walkdrop); }

sqlite3_stmt* walkfor(OpenFile& f, const Call& c) {
  if ((c.op != opgetnext && c.op != opgetprev) || c.keyonly || f.legacy) return nullptr;
  uint64_t serial = heldread(f.store.db);
  if (!serial) return nullptr;
  if (!f.walk) f.walk.reset(new Walk);
  Walk& w = *f.walk;
  int which = c.op == opgetnext ? 0 : 1;
  if (w.on == which && w.keynum == c.keynum && w.serial == serial) return w.q[which];
  walkdrop(f);
  sqlite3_stmt*& q = w.q[which];
  if (!q) {
    std::string sql = walksql(which == 0 ? sqnext : sqprev);
    if (sqlite3_prepare_v3(f.store.db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &q, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(q);
      q = nullptr;
      return nullptr;
    }
  }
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
