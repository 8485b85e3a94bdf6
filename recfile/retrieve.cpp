// Retrieval operations on the current file: found (1), not found (0), or the
// uniform fatal report of every other status.
#include <cstdio>
#include <cstring>

#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "recfile/rfkey.h"
#include "recmgr/codes.h"
#include "support/fatal.h"
#include "support/keyboard.h"
#include "support/text.h"

namespace {

using namespace recmgr;

// Compares two keys as zero-terminated texts of at most len bytes: 1 when equal.
int samekey(const char* a, const char* b, uint16_t len, int16_t exact) {
  for (uint16_t i = 0; i < len; ++i) {
    int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (!exact) x = asciilower(x), y = asciilower(y);
    if (x != y) return 0;
    if (x == 0) return 1;
  }
  return 1;
}

}  // namespace

int16_t rfkeyprep(const void* key, int16_t keyno) {
  if (keyno < 0) keyno = rfcur->keyno;
  else rfcur->keyno = keyno;
  uint16_t len = ptrlen(key, rfkeylen(keyno));
  if (len) std::memcpy(rfcur->keybuf, key, len);
  return keyno;
}

uint16_t rfkeylen(int16_t keyno) {
  return (keyno >= 0 && keyno < rfmaxkeys) ? rfcur->keylen[keyno] : 0;
}

int rfquery(const void* key, int16_t keyno, int16_t op) {
  if (!rfcur) return 0;
  keyno = rfkeyprep(key, keyno);
  rfcall(op, nullptr, rfcur->keybuf, keyno, rfcur->reclen);
  if (rfstatus == stok) return 1;
  if (rfstatus == stnotfound || rfstatus == steof) return 0;
  rferror("QUERY");
}

int rfquerynp(int16_t op) {
  if (!rfcur) return 0;
  rfcall(static_cast<int16_t>(op - keyonlybias), rfcur->recbuf, rfcur->keybuf, rfcur->keyno, rfcur->reclen);
  if (rfstatus == stok) return 1;
  if (rfstatus == stnotfound || rfstatus == steof) return 0;
  if (rfstatus == stdatabuf) return rftrunc(nullptr), 1;
  rferror("QUERY-NP");
}

int rfobtain(void* data, const void* key, int16_t keyno, int16_t op, int16_t lock) {
  if (!rfcur) return 0;
  void* buf = data ? data : rfcur->recbuf;
  keyno = rfkeyprep(key, keyno);
  rfcall(static_cast<int16_t>(op + lock), buf, rfcur->keybuf, keyno, rfcur->reclen);
  if (rfstatus == stok) return 1;
  // A lock is not "not found": the engine has waited it out for its bound
  // already, and a report must not go on without the locked records.
  if (rfstatus == stnotfound || rfstatus == steof) return 0;
  if (rfstatus == stdatabuf) return rftrunc(data), 1;
  rferror("OBTAIN");
}

int rfobtainnp(void* data, int16_t exact, int16_t op, int16_t lock) {
  if (!rfcur) return 0;
  uint16_t len = rfkeylen(rfcur->keyno);
  if (len > rfcur->reclen) len = rfcur->reclen;  // the key before must fit recbuf
  std::memcpy(rfcur->recbuf, rfcur->keybuf, len);
  if (!rfobtain(data, nullptr, -1, op, lock)) return 0;
  return samekey(rfcur->recbuf, rfcur->keybuf, len, exact);
}

int32_t rfabsolute() {
  unsigned char where[4] = {};
  if (rfcall(opgetpos, where, nullptr, 0, sizeof where) != 0) rferror("ABSOLUTE");
  int32_t position;
  std::memcpy(&position, where, sizeof position);
  return position;
}

void rfgetabs(void* data, int32_t position, int16_t keyno, int16_t lock) {
  char* buf = static_cast<char*>(data ? data : rfcur->recbuf);
  std::memcpy(buf, &position, sizeof position);
  rfcur->keyno = keyno;
  rfcall(static_cast<int16_t>(opgetdirect + lock), buf, rfcur->keybuf, keyno, rfcur->reclen);
  if (rfstatus == stok) return;
  if (rfstatus == stdatabuf) return rftrunc(data);
  rferror("GET-ABSOLUTE");
}

void rftrunc(void* data) {
  char* buf = static_cast<char*>(data ? data : rfcur->recbuf);
  if (rfcur->reclen) buf[rfcur->reclen - 1] = 0;
  rfstatus = stok;
}

// Ends the program with the uniform record manager error message.
void rferror(const char* word) {
  char text[40];
  std::snprintf(text, sizeof text, "%s ERROR %d", word, rfstatus);
  const char* name = (rfcur && rfcur->name) ? rfcur->name : "";
  fatalf("BTRIEVE %s ON FILE \"%s\"", text, name);
}
