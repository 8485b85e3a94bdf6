// The engine's entry point: takes the operation code apart into operation,
// key-only and lock biases, and hands the call to its operation.
#include "recmgr/recmgr.h"

#include <sqlite3.h>

#include <chrono>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/engine.h"

namespace recmgr {
namespace {

// Reads that follow each other share one read transaction per file, held for
// at most holdlimit: a read in autocommit mode takes and drops the file's
// shared lock and looks for a journal, several system calls per keyed call.
// A held read only delays another process's commit (which waits for the shared
// lock), it never shows a write half done. An Insert, Update or Delete first
// ends the held reads on its own file (through any open of it in this
// process, whose shared lock would stall the commit); any other operation in
// this process first ends every held read, and so does a write once a hold
// is older than holdlimit; idle() ends them before the program waits. So a
// copy that reads one file and writes another keeps its read of the first.
constexpr auto holdlimit = std::chrono::milliseconds(20);

struct Hold {
  sqlite3* db;
  std::chrono::steady_clock::time_point since;
  uint64_t serial;
};
std::vector<Hold> holds;
uint64_t lastserial = 0;

// 1 for the operations that only read a file (without a lock bias).
int readsonly(int code, const Call& c) {
  int op = c.op;
  if (code != op + (c.keyonly ? keyonlybias : 0)) return 0;
  return (op >= opgetequal && op <= opgetlast) || op == opgetdirect || op == opgetpos ||
         op == opstat || op == opstepnext || (op >= opstepfirst && op <= opstepprev);
}

// Ends every held read transaction.
void releaseall() {
  walkdropall();
  for (Hold& h : holds) sqlite3_exec(h.db, "COMMIT", nullptr, nullptr, nullptr);
  holds.clear();
}

// Ends the held read of f's connection when f is the file being written,
// with its kept walk (eachfile's visitor; the file in writing).
const OpenFile* writing = nullptr;
void releaseifsame(OpenFile& f) {
  if (f.dev != writing->dev || f.ino != writing->ino) return;
  for (size_t i = 0; i < holds.size(); i++) {
    if (holds[i].db != f.store.db) continue;
    walkdrop(f);
    sqlite3_exec(f.store.db, "COMMIT", nullptr, nullptr, nullptr);
    holds.erase(holds.begin() + long(i));
    return;
  }
}

// Ends the held reads on the file of w, through any open of it.
void releasefile(const OpenFile& w) {
  writing = &w;
  eachfile(releaseifsame);
  writing = nullptr;
}

// 1 for the writes of one record.
int writesrecord(const Call& c) { return c.op == opinsert || c.op == opupdate || c.op == opdelete; }

// 1 when a held read is older than holdlimit (a run of writes to other files
// ends it, as a read of its own file would).
int anystale() {
  auto now = std::chrono::steady_clock::now();
  for (const Hold& h : holds)
    if (now - h.since >= holdlimit) return 1;
  return 0;
}

// Before a read on db: holds a read transaction there unless one of its own
// is open; a hold older than holdlimit is ended and begun again.
void holdread(sqlite3* db) {
  auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < holds.size(); i++) {
    if (holds[i].db != db) continue;
    if (now - holds[i].since < holdlimit) return;
    walkdropall();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    holds.erase(holds.begin() + long(i));
    break;
  }
  if (!sqlite3_get_autocommit(db)) return;
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) holds.push_back({db, now, ++lastserial});
}

// 1 for the calls that may step a file's kept walk (cursor.cpp).
int walks(const Call& c) { return (c.op == opgetnext || c.op == opgetprev) && !c.keyonly; }

// Holds a read on the file of a reading call; before a record write ends the
// holds on its file, before any other call all holds. A reading call that
// does not walk drops its file's kept walk.
void beforecall(int code, const Call& c) {
  OpenFile* f = c.file;
  if (!readsonly(code, c)) {
    if (writesrecord(c) && !anystale() && f) releasefile(*f);
    else releaseall();
  } else if (f) {
    if (!walks(c)) walkdrop(*f);
    holdread(f->store.db);
  }
}

// 1 for the operations a lock bias may be added to.
int takeslock(int op) {
  return (op >= opgetequal && op <= opgetlast) || op == opgetdirect || op == opstepnext ||
         (op >= opstepfirst && op <= opstepprev) || op == opbegin;
}

// Splits an operation code into c.op and c.keyonly; 0 when the code is invalid.
int decode(int code, Call& c) {
  if (code >= concurrentbias) {
    code -= concurrentbias;
    if (code % lockbiasstep != opbegin) return 0;
  }
  int bias = code / lockbiasstep * lockbiasstep;
  if (bias > maxlockbias) return 0;
  code -= bias;
  if (code >= opgetequal + keyonlybias && code <= opgetlast + keyonlybias) {
    c.keyonly = 1;
    code -= keyonlybias;
  }
  if (bias && !takeslock(code)) return 0;
  c.op = code;
  return 1;
}

// Version (26): version 6, revision 10, the single-user desktop engine.
int opversionno(Call& c) {
  if (datacap(c) < 5) return stdatabuf;
  const uint8_t v[5] = {6, 0, 10, 0, 'D'};
  for (int i = 0; i < 5; i++) c.data[i] = v[i];
  *c.datalen = 5;
  return stok;
}

// Unlock (27): records are never locked, so only the file is checked.
int opunlockrec(Call& c) {
  OpenFile* f = nullptr;
  return findfile(c.pos, &f);
}

// Hands the decoded call to its operation once it passes the rules.
int dispatch(Call& c) {
  int st = checkrules(c);
  if (st != stok) return st;
  switch (c.op) {
    case opopen: return opopenfile(c);
    case opclose: return opclosefile(c);
    case opinsert: return opinsertrec(c);
    case opupdate: return opupdaterec(c);
    case opdelete: return opdeleterec(c);
    case opcreate: return opcreatefile(c);
    case opstat: return opstatfile(c);
    case opbegin: return txnbegin();
    case opend: return txnend();
    case opabort: return txnabort();
    case opgetpos: return opgetposition(c);
    case opgetdirect: return opgetdirectrec(c);
    case opversion: return opversionno(c);
    case opunlock: return opunlockrec(c);
    case opstepnext: case opstepfirst: case opsteplast: case opstepprev: return opsteprec(c);
    default:
      if (c.op >= opgetequal && c.op <= opgetlast) return opgetkeyed(c);
      return stbadop;
  }
}

}  // namespace

int call(int op, uint8_t* pos, void* data, uint16_t* datalen, void* key, int keylen,
         int keynum) {
  if (!present()) return stinactive;
  clearoutofmemory();
  Call c;
  if (!decode(op, c)) return stbadop;
  int needspos = c.op != opbegin && c.op != opend && c.op != opabort && c.op != opversion &&
                 c.op != opcreate;
  if (!pos && needspos) return stnotopen;
  c.pos = pos;
  c.data = static_cast<uint8_t*>(data);
  c.datalen = datalen;
  c.key = static_cast<uint8_t*>(key);
  c.keylen = keylen;
  c.keynum = static_cast<signed char>(keynum);
  if (pos && findfile(pos, &c.file) != stok) c.file = nullptr;
  beforecall(op, c);
  return dispatch(c);
}

uint64_t heldread(sqlite3* db) {
  for (const Hold& h : holds)
    if (h.db == db) return h.serial;
  return 0;
}

void idle() { releaseall(); }

int present() {
  static int ok = sqlite3_initialize() == SQLITE_OK;
  return ok;
}

}  // namespace recmgr
