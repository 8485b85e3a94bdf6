// The engine's entry point: takes the operation code apart into operation,
// key-only and lock biases, and hands the call to its operation.
#include "recmgr/recmgr.h"

#include <sqlite3.h>

#include "recmgr/codes.h"
#include "recmgr/engine.h"

namespace recmgr {
namespace {

constexpr int lockbiasstep = 100;
constexpr int maxlockbias = 400;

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

// Hands the decoded call to its operation.
int dispatch(Call& c) {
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

// Carries out one operation and returns its status.
int call(int op, uint8_t* pos, void* data, uint16_t* datalen, void* key, int keylen,
         int keynum) {
  if (!present()) return 20;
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
  return dispatch(c);
}

// 1 when SQLite has initialised.
int present() {
  static int ok = sqlite3_initialize() == SQLITE_OK;
  return ok;
}

}  // namespace recmgr
