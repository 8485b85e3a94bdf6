// The record manager call: one operation on the current file's position block.
#include "recfile/rfcall.h"

#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "support/fatal.h"

int16_t rfstatus = 0;
uint16_t rflength = 0;

namespace {

constexpr int keybuflen = recmgr::maxkeylen;  // key length of every parameter block

RfEngine engine = recmgr::call;
RfPresent present = recmgr::present;
bool checked = false;                // the presence test has been made
uint8_t noblock[rfposlen];          // position block used without a current file

// Ends the program when the engine is not there; tested once per run.
void checkpresent() {
  if (checked) return;
  checked = true;
  if (!present()) fatalf("BTRIEVE must be running before this program can run!");
}

}  // namespace

int16_t rfcall(int16_t op, void* data, void* key, int16_t keyno, uint16_t datalen) {
  rfstatus = 0;
  checkpresent();
  uint8_t* pos = rfcur ? rfcur->pos : noblock;
  uint16_t len = datalen;
  int keynum = static_cast<int8_t>(keyno & 0xFF);
  rfstatus = static_cast<int16_t>(engine(op, pos, data, &len, key, keybuflen, keynum));
  rflength = len;
  return rfstatus;
}

void rfengineset(RfEngine e) { engine = e ? e : recmgr::call; }

void rfpresentset(RfPresent p) {
  present = p ? p : recmgr::present;
  checked = false;
}
