#pragma once
// Engine-internal state of one open record file and the shared helpers of
// the operation files.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recmgr/collate.h"
#include "recmgr/fileform.h"
#include "recmgr/recmgr.h"
#include "recmgr/store.h"

namespace recmgr {

// Physical (Step) currency.
enum PhysState { physstart, physat };

struct LegacyFile;  // legacy_store.cpp

// Which kept walk is positioned between calls (cursor.cpp): its direction,
// which of its two statements it steps, on which key path and in which held
// read.
struct Walk {
  int on = -1;   // 0 Next, 1 Previous, -1 none
  int part = 0;  // 0 the current value's duplicates, 1 the values past it
  int keynum = 0;
  uint64_t serial = 0;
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
  int savepoint = 0;  // the write under way took a savepoint (txn.cpp)
  // A legacy file: its on-disk form and version (fileform.h) and the lazy
  // reader's state (legacy_store.h); store then holds only the layout.
  int form = formours;
  int version = 0;
  std::shared_ptr<LegacyFile> legacy;
  Walk walk;
  // Each key's found-row check and key copy (collate.h), worked out at the
  // first keyed Get (getops.cpp).
  std::vector<KeyPlan> plans;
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
  // The open file of pos as the call began (call() looks it up once for the
  // rules, the held read and the read operations); null when pos names none.
  OpenFile* file = nullptr;
};

// Notes behind fileform.h (fileform.cpp): the reason text the last Open
// leaves, the one the last damaged legacy read leaves, and SQLITE_NOMEM met
// by the current call (cleared as each call starts).
std::string& openreasontext();
std::string& damagereasontext();
// Status 2 with text kept as the damage reason.
int damaged(std::string text);
void noteoutofmemory();
void clearoutofmemory();

// Handle table (handles.cpp).
// The open file of a position block, or stnotopen.
int findfile(const uint8_t* pos, OpenFile** out);
// The open file of the call (Call::file), or stnotopen.
int callfile(const Call& c, OpenFile** out);
// Puts an open file into a free slot and fills the position block.
int addfile(std::unique_ptr<OpenFile> f, uint8_t* pos);
// Closes the file of a valid position block and clears the block.
void dropfile(uint8_t* pos);
// stbadmode when the file is open here in a mode that excludes the new one.
int openconflict(dev_t dev, ino_t ino, int mode);
// Calls fn for every open file.
void eachfile(void (*fn)(OpenFile&));

// Data buffer helpers (handles.cpp).
// The data buffer's length on entry (0 without a buffer).
int datacap(const Call& c);
// Copies as much of n bytes as the data buffer holds; stdatabuf when cut short.
int putdata(Call& c, const void* src, int n);
// Writes the record's key value into the key buffer; stkeybuf when it is too short.
int putkey(Call& c, const Key& key, const uint8_t* rec);
// Stores a record position: the most significant word first, each word
// little-endian.
void putposition(uint8_t* p, uint32_t id);
// Reads a record position stored by putposition.
uint32_t getposition(const uint8_t* p);

// Kept walks (cursor.cpp). walkfor gives 1 when a Get Next or Previous (not
// key-only) of a file of ours is to be served by the file's kept walk: the
// one still on the current entry when the call follows one of the same kind
// on the same key path within the same held read, else one bound afresh from
// the currency. 0 when the call is not of that kind or no read is held (the
// caller then looks the entry up as for any Get). walkstep steps the walk
// once and gives SQLite's result, *q the statement holding the row. After
// the step, walkafter keeps the walk when kept=1, else resets it.
int walkfor(OpenFile& f, const Call& c);
int walkstep(OpenFile& f, sqlite3_stmt** q);
void walkafter(OpenFile& f, int kept);
void walkdrop(OpenFile& f);
void walkdropall();

// The serial of the read transaction held on db (recmgr.cpp), 0 when none:
// a new serial for every read transaction begun.
uint64_t heldread(sqlite3* db);

// Write transactions (txn.cpp).
// Opens a write: staccess on a read-only file, streclocked when the database is locked.
// mainonly: the user transaction it begins takes the write lock of the file
// alone, not of the databases attached to its connection (a copy's source).
int writebegin(OpenFile& f, int mainonly = 0);
// Closes a write opened by writebegin: kept when status is stok, else undone.
// Returns the status of the write (or of its commit).
int writeend(OpenFile& f, int status);
// Begin Transaction (19).
int txnbegin();
// End Transaction (20): commits every file written since Begin. A commit
// that fails for a full disk says so (stdiskfull); any other failure is sttxn.
int txnend();
// Abort Transaction (21): undoes every write since Begin.
int txnabort();
void txnclose(OpenFile& f);
// 1 while a user transaction is open.
int txnopen();
// Ends the bulk load of f, if one is under way, as f's user transaction
// ends (bulk.cpp): its staging is dropped, the temporary store set back.
void bulkdone(OpenFile& f);

// The key number, key buffer and file kind rules of a call (rules.cpp):
// stok when the operation may run.
int checkrules(const Call& c);

// Operations, each returning a status.
// Open (0): checks the file's form, opens its database, fills the position block.
int opopenfile(Call& c);
// Close (1): a user transaction still open on the file is rolled back.
int opclosefile(Call& c);
// Create (14): a new file from the layout in the data buffer, named by the key
// buffer; key number -1 refuses to replace an existing file.
int opcreatefile(Call& c);
// Stat (15): the layout and counts; the key buffer gets an empty name (this
// engine has no extension files).
int opstatfile(Call& c);
// Get Equal ... Get Last, with or without the record.
int opgetkeyed(Call& c);
// Get Direct (23): the record at the position in the first 4 data bytes,
// made current on the key path given. Physical currency is not changed.
// Key number -1: physical currency is set on the record instead (as by a
// Step), logical currency is given up and the key buffer left alone.
int opgetdirectrec(Call& c);
// Get Position (22): the current record's 4-byte position.
int opgetposition(Call& c);
// Step First / Last / Next / Previous. Logical currency is given up.
int opsteprec(Call& c);
// Insert (2): the record becomes current, logically on the key number given;
// with key number -1 only physical currency moves to it and the key buffer
// is left alone. The key number and key buffer were checked by checkrules.
int opinsertrec(Call& c);
// Update (3): rewrites the current record; keys that changed move. Key
// number -1 leaves the key buffer and logical currency as they were.
int opupdaterec(Call& c);
// Delete (4): removes the current record; Get Next then returns the record
// after it, Step Next the one physically after it.
int opdeleterec(Call& c);

}  // namespace recmgr
