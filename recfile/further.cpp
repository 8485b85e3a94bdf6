// Further operations on the current file: get that must succeed, step,
// update, insert, delete, transactions, unlock and statistics.
#include <cstring>

#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "recfile/rfkey.h"

namespace {

constexpr int16_t opinsert = 2, opupdate = 3, opdelete = 4, opstat = 15;
constexpr int16_t opbegin = 19, opend = 20, opabort = 21, opunlock = 27;
constexpr int16_t duplicate = 5, endoffile = 9, cut = 22;
char statscratch[256];  // key area of Stat (the engine may name a file there)

// The caller's data buffer, or recbuf when none is given.
void* orrecbuf(void* data) { return data ? data : rfcur->recbuf; }

// Ends the program unless the last status is 0.
void must(const char* word) {
  if (rfstatus != 0) rferror(word);
}

}  // namespace

// A get that must succeed; a record cut to reclen is accepted.
void rfget(void* data, const void* key, int16_t keyno, int16_t op, int16_t lock) {
  keyno = rfkeyprep(key, keyno);
  rfcall(static_cast<int16_t>(op + lock), orrecbuf(data), rfcur->keybuf, keyno, rfcur->reclen);
  if (rfstatus == cut) return rftrunc(data);
  must("GET");
}

// A step operation: 1 record read, 0 at the end. A lock the engine could not
// wait out is fatal, like any other failure.
int rfstep(void* data, int16_t op, int16_t lock) {
  rfcall(static_cast<int16_t>(op + lock), orrecbuf(data), nullptr, 0, rfcur->reclen);
  if (rfstatus == endoffile) return 0;
  if (rfstatus == cut) return rftrunc(data), 1;
  must("STEP");
  return 1;
}

// Updates the current record with len bytes.
void rfupdate(void* data, uint16_t len) {
  rfcall(opupdate, orrecbuf(data), rfcur->keybuf, rfcur->keyno, len);
  must("UPDATE");
}

// Updates the current record; 0 when a unique key would be duplicated.
int rfupdateok(void* data) {
  rfcall(opupdate, orrecbuf(data), rfcur->keybuf, rfcur->keyno, rfcur->reclen);
  if (rfstatus == duplicate) return 0;
  must("UPDATE");
  return 1;
}

// Inserts a record of len bytes.
void rfinsert(void* data, uint16_t len) {
  rfcall(opinsert, orrecbuf(data), rfcur->keybuf, 0, len);
  must("INSERT");
}

// Inserts a record; 0 when a unique key would be duplicated.
int rfinsertok(void* data) {
  rfcall(opinsert, orrecbuf(data), rfcur->keybuf, 0, rfcur->reclen);
  if (rfstatus == duplicate) return 0;
  must("INSERT");
  return 1;
}

// Deletes the current record.
void rfdelete() {
  rfcall(opdelete, nullptr, rfcur->keybuf, rfcur->keyno, 0);
  must("DELETE");
}

// Begins a transaction (bias: 1000 for a concurrent one).
void rfbegin(int16_t bias) {
  rfcall(static_cast<int16_t>(opbegin + bias), nullptr, nullptr, 0, 0);
  must("BEGIN-XACTION");
}

// Ends the transaction.
void rfend() {
  rfcall(opend, nullptr, nullptr, 0, 0);
  must("END-XACTION");
}

// Aborts the transaction.
void rfabort() {
  rfcall(opabort, nullptr, nullptr, 0, 0);
  must("ABORT-XACTION");
}

// Releases a lock; key number -1 names the record by its position.
void rfunlock(int32_t position, int16_t keyno) {
  unsigned char where[4];
  std::memcpy(where, &position, sizeof where);
  rfcall(opunlock, where, nullptr, keyno, sizeof where);
  must("UNLOCK");
}

// Reads the file layout (header, key segments, collating sequence) into data.
void rfstat(void* data, uint16_t len) {
  rfcall(opstat, data, statscratch, 0, len);
  must("STAT");
}
