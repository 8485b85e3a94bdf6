// Transactions: every write is atomic on its own; between Begin and End (or
// Abort) the writes of all files are held in one transaction per file.
#include "recmgr/codes.h"
#include "recmgr/engine.h"
#include "recmgr/rows.h"

namespace recmgr {
namespace {

int txnactive = 0;   // a user transaction is open
int txnfailed = 0;   // the status of a commit that failed during End, else 0
int bulk = 0;        // bulkwrites(): writes in a user transaction take no savepoint

// Commits a file's user transaction, with the counts its writes kept in
// memory.
void commitfile(OpenFile& f) {
  if (!f.intxn) return;
  int st = writeheldcounts(f.store);
  int rc = st == stok ? storeexec(f.store, "COMMIT") : SQLITE_OK;
  if (st != stok || rc != SQLITE_OK) {
    storeexec(f.store, "ROLLBACK");
    if (!txnfailed) txnfailed = st != stok ? st : sqlstatus(rc, sttxn);
  }
  f.store.held = f.store.holdcounts = 0;
  f.intxn = 0;
  bulkdone(f);
}

// Rolls back a file's user transaction; its currency no longer holds.
void rollbackfile(OpenFile& f) {
  if (!f.intxn) return;
  storeexec(f.store, "ROLLBACK");
  f.store.held = f.store.holdcounts = 0;
  f.intxn = 0;
  bulkdone(f);
  f.lkey = -1;
  f.cur = 0;
  f.phys = physstart;
}

}  // namespace

int writebegin(OpenFile& f, int mainonly) {
  if (f.store.readonly) return staccess;
  if (txnactive && !f.intxn) {
    // A write that changes nothing takes the write lock as BEGIN IMMEDIATE
    // does, on the file alone: an attached database keeps a read's lock.
    int rc = storeexec(f.store, mainonly ? "BEGIN; UPDATE main.rmfile SET one = one WHERE 0" : "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK && mainonly) storeexec(f.store, "ROLLBACK");
    if (rc != SQLITE_OK) return sqlstatus(rc, streclocked);
    f.intxn = 1;
  }
  f.savepoint = f.intxn && !bulk;
  f.store.holdcounts = f.intxn && bulk;  // written at the commit
  if (f.intxn && !f.savepoint) return stok;
  int rc = storeexec(f.store, f.intxn ? "SAVEPOINT rmop" : "BEGIN IMMEDIATE");
  return rc == SQLITE_OK ? stok : sqlstatus(rc, streclocked);
}

int writeend(OpenFile& f, int status) {
  if (f.intxn) {
    if (!f.savepoint) return status;
    if (status != stok) storeexec(f.store, "ROLLBACK TO rmop");
    storeexec(f.store, "RELEASE rmop");
    return status;
  }
  if (status != stok) {
    storeexec(f.store, "ROLLBACK");
    return status;
  }
  int rc = storeexec(f.store, "COMMIT");
  if (rc == SQLITE_OK) return stok;
  storeexec(f.store, "ROLLBACK");
  return sqlstatus(rc, streclocked);
}

int bulkwrites(int on) {
  int was = bulk;
  bulk = on;
  return was;
}

int txnopen() { return txnactive; }

int txnbegin() {
  if (txnactive) return sttxnactive;
  txnactive = 1;
  return stok;
}

int txnend() {
  if (!txnactive) return stnotxn;
  txnfailed = 0;
  eachfile(commitfile);
  txnactive = 0;
  if (!txnfailed) return stok;
  return txnfailed == stdiskfull ? stdiskfull : sttxn;
}

int txnabort() {
  if (!txnactive) return stnotxn;
  eachfile(rollbackfile);
  txnactive = 0;
  return stok;
}

// Undoes the user transaction of a file that is being closed.
void txnclose(OpenFile& f) { rollbackfile(f); }

}  // namespace recmgr
