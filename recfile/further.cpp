// Further operations on the current file: get that must succeed, step,
// update, insert, delete, transactions, unlock and statistics.
#include <cstring>

#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "recfile/rfkey.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"

namespace {

using namespace recmgr;
char statscratch[256];  // key area of Stat (the engine may name a file there)

// The caller's data buffer, or recbuf when none is given.
void* orrecbuf(void* data) { return data ? data : rfcur->recbuf; }

// Ends the program unless the last status is 0.
void must(const char* word) {
  if (rfstatus != stok) rferror(word);
}

}  // namespace

void rfget(void* data, const void* key, int16_t keyno, int16_t op, int16_t lock) {
  keyno = rfkeyprep(key, keyno);
  rfcall(static_cast<int16_t>(op + lock), orrecbuf(data), rfcur->keybuf, keyno, rfcur->reclen);
  if (rfstatus == stdatabuf) return rftrunc(data);
  must("GET");
}

// A lock the engine could not wait out is fatal, like any other failure.
int rfstep(void* data, int16_t op, int16_t lock) {
  rfcall(static_cast<int16_t>(op + lock), orrecbuf(data), nullptr, 0, rfcur->reclen);
  if (rfstatus == steof) return 0;
  if (rfstatus == stdatabuf) return rftrunc(data), 1;
  must("STEP");
  return 1;
}

void rfupdate(void* data, uint16_t len) {
  rfcall(opupdate, orrecbuf(data), rfcur->keybuf, rfcur->keyno, len);
  must("UPDATE");
}

int rfupdateok(void* data) {
  rfcall(opupdate, orrecbuf(data), rfcur->keybuf, rfcur->keyno, rfcur->reclen);
  if (rfstatus == stdupkey) return 0;
  must("UPDATE");
  return 1;
}

void rfinsert(void* data, uint16_t len) {
  rfcall(opinsert, orrecbuf(data), rfcur->keybuf, 0, len);
  must("INSERT");
}

int rfinsertok(void* data) {
  rfcall(opinsert, orrecbuf(data), rfcur->keybuf, 0, rfcur->reclen);
  if (rfstatus == stdupkey) return 0;
  must("INSERT");
  return 1;
}

void rfdelete() {
  rfcall(opdelete, nullptr, rfcur->keybuf, rfcur->keyno, 0);
  must("DELETE");
}

void rfbegin(int16_t bias) {
  rfcall(static_cast<int16_t>(opbegin + bias), nullptr, nullptr, 0, 0);
  must("BEGIN-XACTION");
}

void rfend() {
  rfcall(opend, nullptr, nullptr, 0, 0);
  must("END-XACTION");
}

void rfabort() {
  rfcall(opabort, nullptr, nullptr, 0, 0);
  must("ABORT-XACTION");
}

void rfunlock(int32_t position, int16_t keyno) {
  unsigned char where[4];
  std::memcpy(where, &position, sizeof where);
  rfcall(opunlock, where, nullptr, keyno, sizeof where);
  must("UNLOCK");
}

void rfstat(void* data, uint16_t len) {
  int counted = recmgr::statcounts(0);  // the callers read only the layout
  rfcall(opstat, data, statscratch, 0, len);
  recmgr::statcounts(counted);
  must("STAT");
}
