// The Step operations (24, 33 to 35): records in physical (position) order.
#include "recmgr/codes.h"
#include "recmgr/engine.h"
#include "recmgr/legacy_store.h"

namespace recmgr {
namespace {

// The statement of a Step operation from the physical currency; null with
// *nothing set when there is no record to step to.
StmtId stepstmt(const OpenFile& f, int op, int* nothing) {
  *nothing = 0;
  switch (op) {
    case opstepfirst: return sqstepfirst;
    case opsteplast: return sqsteplast;
    case opstepnext: return f.phys == physstart ? sqstepfirst : sqstepnext;
    default:
      if (f.phys == physstart) *nothing = 1;
      return sqstepprev;
  }
}

// The currency after a Step that found record rid with status st. A record
// that cannot be read still becomes current, so the next Step goes on past
// it (and Get Position names it).
int stepped(OpenFile& f, int st, uint32_t rid) {
  f.phys = physat;
  f.pid = rid;
  f.cur = rid;
  f.curkeyonly = 0;
  f.lkey = -1;
  return st;
}

// The same Step on a legacy file.
int legacystepped(OpenFile& f, Call& c, StmtId id) {
  Found row;
  int found = 0;
  int st = legacystep(f, id, f.pid, row, &found);
  if (st != stok) return st;
  if (!found) return steof;
  return stepped(f, putdata(c, row.rec.data(), static_cast<int>(row.rec.size())), row.id);
}

}  // namespace

int opsteprec(Call& c) {
  OpenFile* f = nullptr;
  int st = callfile(c, &f);
  if (st != stok) return st;
  int nothing = 0;
  StmtId id = stepstmt(*f, c.op, &nothing);
  if (nothing) return steof;
  if (f->legacy) return legacystepped(*f, c, id);
  sqlite3_stmt* q = storestmt(f->store, id);
  if (!q) return preparestatus(f->store);
  if (id == sqstepnext || id == sqstepprev) sqlite3_bind_int64(q, 1, f->pid);
  int rc = sqlite3_step(q);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(q);
    return rc == SQLITE_DONE ? steof : sqlstatus(rc, streclocked);
  }
  uint32_t rid = static_cast<uint32_t>(sqlite3_column_int64(q, 0));
  const void* rec = sqlite3_column_blob(q, 1);
  int reclen = sqlite3_column_bytes(q, 1);
  // A damaged table page could give back a position not past the current
  // one: stio, and the currency stays where it was.
  if ((id == sqstepnext && rid <= f->pid) || (id == sqstepprev && rid >= f->pid)) {
    sqlite3_reset(q);
    return stio;
  }
  st = (!rec || reclen < f->store.def.reclen) ? stio : putdata(c, rec, reclen);
  sqlite3_reset(q);
  return stepped(*f, st, rid);
}

}  // namespace recmgr
