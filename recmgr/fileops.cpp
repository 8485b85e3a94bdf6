// Open, Close, Create and Stat.
#include <sys/stat.h>

#include <string>

#include "recmgr/codes.h"
#include "recmgr/engine.h"
#include "recmgr/fileform.h"
#include "recmgr/legacy_store.h"
#include "recmgr/probe.h"
#include "recmgr/rows.h"

namespace recmgr {
namespace {

// The file name in a key buffer: up to the first zero, trailing blanks cut;
// returns a status (stbadname for an empty name).
int keyname(const Call& c, std::string& name) {
  if (!c.key || c.keylen <= 0) return stbadname;
  const char* p = reinterpret_cast<const char*>(c.key);
  // The scan is bounded by keylen, so a buffer with no zero is not read past its end. "AB", two
  // blanks and a zero stop it at 4, and the blanks then bring n back to 2.
  size_t n = 0;
  while (n < static_cast<size_t>(c.keylen) && p[n] != 0) n++;
  while (n > 0 && p[n - 1] == ' ') n--;
  if (n == 0) return stbadname;
  name.assign(p, n);
  return stok;
}

// 1 for an open mode this engine knows.
int knownmode(int mode) { return mode <= modenormal && mode >= modeexclusive; }


// Opens the file's database, or a legacy file (its header and tables).
int openstore(const std::string& name, FileForm form, OpenFile& f) {
  if (form != formours) return legacyopen(name.c_str(), f, openreasontext());
  return storeopen(name.c_str(), f.mode == modereadonly, f.store);
}

// Reads the record count and the unique value counts; returns a status.
int readcounts(Store& s, FileCounts& counts) {
  int64_t nrecs = 0, nextseq = 0;
  int st = getcounts(s, &nrecs, &nextseq);
  if (st != stok) return st;
  counts.records = static_cast<uint32_t>(nrecs);
  sqlite3_stmt* q = storestmt(s, squniq);
  int rc = SQLITE_OK;
  if (!q) return preparestatus(s);
  counts.unique.assign(s.def.keys.size(), 0);
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    size_t k = static_cast<size_t>(sqlite3_column_int(q, 0));
    if (k < counts.unique.size()) counts.unique[k] = static_cast<uint32_t>(sqlite3_column_int64(q, 1));
  }
  sqlite3_reset(q);
  return rc == SQLITE_DONE ? stok : sqlstatus(rc, streclocked);
}

}  // namespace

int opopenfile(Call& c) {
  openreasontext().clear();
  std::string name;
  int st = keyname(c, name);
  if (st != stok) return st;
  if (!knownmode(c.keynum)) return stbadop;
  FileForm form = formunknown;
  struct stat sb;
  st = probefile(name.c_str(), &form, &sb);
  if (st != stok) return st;
  // Files are compared by device and inode, so a second name for the same file still conflicts.
  st = openconflict(sb.st_dev, sb.st_ino, c.keynum);
  if (st != stok) return st;
  auto f = std::make_unique<OpenFile>();
  f->dev = sb.st_dev;
  f->ino = sb.st_ino;
  // Must be set before openstore, which reads it to choose a read-only open.
  f->mode = c.keynum;
  st = openstore(name, form, *f);
  if (st != stok) return st;
  return addfile(std::move(f), c.pos);
}

int opclosefile(Call& c) {
  OpenFile* f = nullptr;
  int st = findfile(c.pos, &f);
  if (st != stok) return st;
  // Runs first because dropfile destroys the OpenFile that f points to.
  txnclose(*f);
  dropfile(c.pos);
  return stok;
}

int opcreatefile(Call& c) {
  std::string name;
  int st = keyname(c, name);
  if (st != stok) return st;
  FileDef def;
  // The layout is parsed before storecreate is called, so a bad buffer leaves an existing file
  // alone.
  st = parsecreate(c.data, datacap(c), def);
  if (st != stok) return st;
  return storecreate(name.c_str(), def, c.keynum != -1);
}

namespace {
int countsasked = 1;  // statcounts()
}  // namespace

int statcounts(int on) {
  int was = countsasked;
  countsasked = on;
  return was;
}

int opstatfile(Call& c) {
  OpenFile* f = nullptr;
  int st = findfile(c.pos, &f);
  if (st != stok) return st;
  if (f->form != formours) return legacystatcall(*f, c, countsasked);
  FileCounts counts;
  st = readcounts(f->store, counts);
  if (st != stok) return st;
  uint16_t cap = static_cast<uint16_t>(datacap(c));
  if (!c.data) return stdatabuf;
  st = encodestat(f->store.def, counts, c.keynum == -1, c.data, &cap);
  if (st != stok) return st;
  *c.datalen = cap;
  if (c.key && c.keylen > 0) c.key[0] = 0;
  return stok;
}

}  // namespace recmgr
