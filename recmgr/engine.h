#pragma once
// Engine-internal state of one open record file and the shared helpers of
// the operation files.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recmgr/fileform.h"
#include "recmgr/recmgr.h"
#include "recmgr/store.h"

namespace recmgr {

// Physical (Step) currency.
enum PhysState { physstart, physat };

struct LegacyFile;  // legacy_store.cpp

// The Get Next or Previous statement kept positioned between calls (cursor.cpp).
struct Walk;
struct WalkEnd {
  void operator()(Walk* w) const;
};

struct OpenFile {
  Store store;
  dev_t dev = 0;
  ino_t ino = 0;
  int mode = 0;
  // Logical currency: a place (sort image, sequence) on key path lkey; -1 none.
  int lkey = -1;
  std::string lsk;
  int64_t lseq = 0;
  // The current record (Get Position, Update, Delete); 0 none.
  uint32_t cur = 0;
  int curkeyonly = 0;  // set by Get Key: no Update or Delete
  // Physical currency.
  PhysState phys = physstart;
  uint32_t pid = 0;
  int intxn = 0;  // this file's database has a user transaction open
  // A legacy file: its on-disk form and version (fileform.h) and the lazy
  // reader's state (legacy_store.h); store then holds only the layout.
  int form = formours;
  int version = 0;
  std::shared_ptr<LegacyFile> legacy;
  // Kept walk statements; declared after store, so finalized before it closes.
  std::unique_ptr<Walk, WalkEnd> walk;
};

// The arguments of one call, with biases taken apart.
struct Call {
  int op = 0;       // base operation code
  int keyonly = 0;  // Get Key (+50)
  uint8_t* pos = nullptr;
  uint8_t* data = nullptr;
  uint16_t* datalen = nullptr;
  uint8_t* key = nullptr;
  int keylen = 0;
  int keynum = 0;
};

// Handle table (handles.cpp).
int findfile(const uint8_t* pos, OpenFile** out);
int addfile(std::unique_ptr<OpenFile> f, uint8_t* pos);
void dropfile(uint8_t* pos);
int openconflict(dev_t dev, ino_t ino, int mode);
void eachfile(void (*fn)(OpenFile&));

// Data buffer helpers (handles.cpp).
int datacap(const Call& c);
int putdata(Call& c, const void* src, int n);
int putkey(Call& c, const Key& key, const uint8_t* rec);
void putposition(uint8_t* p, uint32_t id);
uint32_t getposition(const uint8_t* p);

// Kept walks (cursor.cpp). walkfor gives the statement a Get Next or Previous
// (not key-only) of a file of ours is to step once: the kept one, still on the
// current entry, when the call follows one of the same kind on the same key
// path within the same held read, else one bound afresh from the currency.
// Null when the call is not of that kind or no read is held (the caller then
// looks the entry up as for any Get). After the step, walkafter keeps the
// statement when kept=1, else resets it.
sqlite3_stmt* walkfor(OpenFile& f, const Call& c);
void walkafter(OpenFile& f, int kept);
void walkdrop(OpenFile& f);
void walkdropall();

// The serial of the read transaction held on db (recmgr.cpp), 0 when none:
// a new serial for every read transaction begun.
uint64_t heldread(sqlite3* db);

// Write transactions (txn.cpp).
int writebegin(OpenFile& f);
int writeend(OpenFile& f, int status);
int txnbegin();
int txnend();
int txnabort();
void txnclose(OpenFile& f);

// The key number, key buffer and file kind rules of a call (rules.cpp):
// 0 when the operation may run.
int checkrules(const Call& c);

// Operations, each returning a status.
int opopenfile(Call& c);
int opclosefile(Call& c);
int opcreatefile(Call& c);
int opstatfile(Call& c);
int opgetkeyed(Call& c);
int opgetdirectrec(Call& c);
int opgetposition(Call& c);
int opsteprec(Call& c);
int opinsertrec(Call& c);
int opupdaterec(Call& c);
int opdeleterec(Call& c);

}  // namespace recmgr
