// Retrieval operations on the current file: found (1), not found (0), or the
// uniform fatal report of every other status.
#include <cstdio>
#include <cstring>

#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "recfile/rfkey.h"
#include "support/fatal.h"
#include "support/keyboard.h"

namespace {

constexpr int16_t opgetpos = 22, opgetdirect = 23;
constexpr int16_t keyonly = 50;
constexpr int16_t notfound = 4, endoffile = 9, cut = 22;

// Folds A-Z onto a-z; every other byte stays as it is.
int fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Compares two keys as zero-terminated texts of at most len bytes: 1 when equal.
int samekey(const char* a, const char* b, uint16_t len, int16_t exact) {
  for (uint16_t i = 0; i < len; ++i) {
    int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (!exact) x = fold(static_cast<unsigned char>(x)), y = fold(static_cast<unsigned char>(y));
    if (x != y) return 0;
    if (x == 0) return 1;
  }
  return 1;
}

}  // namespace

// Chooses the key number (negative: the last one) and copies a given key.
int16_t rfkeyprep(const void* key, int16_t keyno) {
  if (keyno < 0) keyno = rfcur->keyno;
  else rfcur->keyno = keyno;
  uint16_t len = ptrlen(key, rfkeylen(keyno));
  if (len) std::memcpy(rfcur->keybuf, key, len);
  return keyno;
}

// Length of a key of the current file; 0 for a number outside the table.
uint16_t rfkeylen(int16_t keyno) {
  return (keyno >= 0 && keyno < rfmaxkeys) ? rfcur->keylen[keyno] : 0;
}

// Key-only positioning on the current file.
int rfquery(const void* key, int16_t keyno, int16_t op) {
  if (!rfcur) return 0;
  keyno = rfkeyprep(key, keyno);
  rfcall(op, nullptr, rfcur->keybuf, keyno, rfcur->reclen);
  if (rfstatus == 0) return 1;
  if (rfstatus == notfound || rfstatus == endoffile) return 0;
  rferror("QUERY");
}

// Steps from a key-only position, reading the record into recbuf.
int rfquerynp(int16_t op) {
  if (!rfcur) return 0;
  rfcall(static_cast<int16_t>(op - keyonly), rfcur->recbuf, rfcur->keybuf, rfcur->keyno, rfcur->reclen);
  if (rfstatus == 0) return 1;
  if (rfstatus == notfound || rfstatus == endoffile) return 0;
  if (rfstatus == cut) return rftrunc(nullptr), 1;
  rferror("QUERY-NP");
}

// Reads a record by key.
int rfobtain(void* data, const void* key, int16_t keyno, int16_t op, int16_t lock) {
  if (!rfcur) return 0;
  void* buf = data ? data : rfcur->recbuf;
  keyno = rfkeyprep(key, keyno);
  rfcall(static_cast<int16_t>(op + lock), buf, rfcur->keybuf, keyno, rfcur->reclen);
  if (rfstatus == 0) return 1;
  // A lock is not "not found": the engine has waited it out for its bound
  // already, and a report must not go on without the locked records.
  if (rfstatus == notfound || rfstatus == endoffile) return 0;
  if (rfstatus == cut) return rftrunc(data), 1;
  rferror("OBTAIN");
}

// Steps to the next record and answers whether its key equals the last one.
int rfobtainnp(void* data, int16_t exact, int16_t op, int16_t lock) {
  if (!rfcur) return 0;
  uint16_t len = rfkeylen(rfcur->keyno);
  if (len > rfcur->reclen) len = rfcur->reclen;  // the key before must fit recbuf
  std::memcpy(rfcur->recbuf, rfcur->keybuf, len);
  if (!rfobtain(data, nullptr, -1, op, lock)) return 0;
  return samekey(rfcur->recbuf, rfcur->keybuf, len, exact);
}

// Position of the current record.
int32_t rfabsolute() {
  unsigned char where[4] = {};
  if (rfcall(opgetpos, where, nullptr, 0, sizeof where) != 0) rferror("ABSOLUTE");
  int32_t position;
  std::memcpy(&position, where, sizeof position);
  return position;
}

// Reads the record at a position, making it current for keyno.
void rfgetabs(void* data, int32_t position, int16_t keyno, int16_t lock) {
  char* buf = static_cast<char*>(data ? data : rfcur->recbuf);
  std::memcpy(buf, &position, sizeof position);
  rfcur->keyno = keyno;
  rfcall(static_cast<int16_t>(opgetdirect + lock), buf, rfcur->keybuf, keyno, rfcur->reclen);
  if (rfstatus == 0) return;
  if (rfstatus == cut) return rftrunc(data);
  rferror("GET-ABSOLUTE");
}

// Accepts a record cut to the buffer: its last byte becomes 0.
void rftrunc(void* data) {
  char* buf = static_cast<char*>(data ? data : rfcur->recbuf);
  if (rfcur->reclen) buf[rfcur->reclen - 1] = 0;
  rfstatus = 0;
}

// Ends the program with the uniform record manager error message.
void rferror(const char* word) {
  char text[40];
  std::snprintf(text, sizeof text, "%s ERROR %d", word, rfstatus);
  const char* name = (rfcur && rfcur->name) ? rfcur->name : "";
  fatalf("BTRIEVE %s ON FILE \"%s\"", text, name);
}
