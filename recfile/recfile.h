#pragma once
// Record-file access: open record files, the current file and the stack of
// files that were current before, and the retrieval operations that answer
// 1 (found) or 0 (not found) and end the program on every other status.
//
// Every operation acts on rfcur. A null data buffer means the file's recbuf,
// a null key the value already in keybuf, a negative key number the key
// number of the last keyed operation (keyno). A key passed by the caller is a
// fixed-width value: exactly keylen[keyno] bytes are copied into keybuf.
#include <cstdint>

#include "recmgr/recmgr.h"

constexpr int rfposlen = recmgr::posblocksize;  // bytes of a position block
constexpr int rfmaxkeys = 24;   // keys whose length a RecFile records
constexpr int rfdepth = 10;     // entries of rfstack

// Descriptor of one open record file.
struct RecFile {
  uint8_t pos[rfposlen];       // the record manager's position block
  char* name;                  // file name (own block); null once closed
  uint16_t reclen;             // size of recbuf, data length of every transfer
  char* keybuf;                // longest key + 1 bytes: key of the last positioning
  char* recbuf;                // reclen bytes: default data buffer
  int16_t keyno;               // key number of the last keyed operation
  uint16_t keylen[rfmaxkeys];  // length of each key, summed over its segments
};

extern RecFile* rfcur;              // the current file, null at start
extern RecFile* rfstack[rfdepth];   // [0] current, [1..9] previously current

// Opens a file (owner name or null), makes it current and pushes it; never
// returns on failure. Open is repeated while the record manager answers 20
// (at most 101 attempts) or 85 (file locked, without limit).
RecFile* rfopen(const char* name, uint16_t reclen, const char* owner);
// The same Open, but a failure gives null (rfstatus its status, rfcur and
// rfstack as before) instead of ending the program.
RecFile* rfopenif(const char* name, uint16_t reclen, const char* owner);
// Pushes f on rfstack and makes it current.
void rfuse(RecFile* f);
// Pops rfstack and makes the new entry 0 current.
void rfback();
// Closes f and releases it; null or an already closed descriptor is ignored.
// rfcur becomes f in every case.
void rfclose(RecFile* f);
// 1 when a and b are open descriptors of the same file (two opens of it).
int rfsamefile(const RecFile* a, const RecFile* b);
// Reads the key layout of rfcur into its keylen; returns longest key + 1.
uint16_t rfkeys();

// Key-only positioning (codes 55..63): 1 positioned, 0 not found / no file.
int rfquery(const void* key, int16_t keyno, int16_t op);
// Key-only step code (e.g. 56): reads the next record into recbuf; 1 or 0.
int rfquerynp(int16_t op);
// Get operation code + lock bias into data: 1 read, 0 not found or at the end
// (stnotfound, steof) or no current file; any other status, a lock the engine
// could not wait out included, ends the program. A record longer than reclen
// is cut (rftrunc).
int rfobtain(void* data, const void* key, int16_t keyno, int16_t op, int16_t lock);
// Steps with op (e.g. Get Next) and answers 1 only when the new key equals the
// key before the step (exact: byte for byte; else ignoring A-Z/a-z case).
// data must not be null: recbuf holds the key before the step.
int rfobtainnp(void* data, int16_t exact, int16_t op, int16_t lock);
// The 32-bit position of the current record (Get Position).
int32_t rfabsolute();
// Reads the record at position into data (Get Direct), current for keyno.
void rfgetabs(void* data, int32_t position, int16_t keyno, int16_t lock);
// Ends the program with BTRIEVE <word> ERROR <rfstatus> ON FILE "<name>".
[[noreturn]] void rferror(const char* word);
// Accepts a record cut to reclen (status 22): last byte of the buffer (data,
// or recbuf when null) set to 0 and rfstatus cleared.
void rftrunc(void* data);

// Further operations, on the same pattern (word in brackets on failure).
// Get that must succeed; status 22 cuts the record. ["GET"]
void rfget(void* data, const void* key, int16_t keyno, int16_t op, int16_t lock);
// Step operation (Step Next, First, Last, Previous) + lock bias: 1 read, 0 at
// the end (steof); any other status ends the program. ["STEP"]
int rfstep(void* data, int16_t op, int16_t lock);
// Update with keybuf and keyno, len bytes of data. ["UPDATE"]
void rfupdate(void* data, uint16_t len);
// Update of reclen bytes: 1 done, 0 duplicate key (status 5). ["UPDATE"]
int rfupdateok(void* data);
// Insert of len bytes, key number 0. ["INSERT"]
void rfinsert(void* data, uint16_t len);
// Insert of reclen bytes: 1 done, 0 duplicate key (status 5). ["INSERT"]
int rfinsertok(void* data);
// Deletes the current record (keyno). ["DELETE"]
void rfdelete();
// Begin (19 + bias), end (20) and abort (21) transaction.
// ["BEGIN-XACTION"] ["END-XACTION"] ["ABORT-XACTION"]
void rfbegin(int16_t bias);
void rfend();
void rfabort();
// Unlock (27); keyno -1 unlocks the record at position. ["UNLOCK"]
void rfunlock(int32_t position, int16_t keyno);
// Stat (15) into data of len bytes, for the layout (a legacy file's unique
// counts are not made). ["STAT"]
void rfstat(void* data, uint16_t len);

// One key segment as Stat reports it: 1-based position, length, key flags and
// extended type code.
struct RfSegment {
  uint16_t position, length, flags;
  uint8_t type;
};
// The segments of key keyno of rfcur, in order, from one Stat call; returns
// how many (0 when the file has no such key or it has more than max).
int rfsegments(int16_t keyno, RfSegment* segs, int max);
