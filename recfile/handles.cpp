// Record-file descriptors: open, close, the current file and its stack.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "support/fatal.h"
#include "support/keyboard.h"
#include "support/memory.h"
#include "support/text.h"

RecFile* rfcur = nullptr;
RecFile* rfstack[rfdepth] = {};

namespace {

using namespace recmgr;
constexpr int maxrepeats = 100;           // repetitions of Open for status 20
constexpr int lockpausems = 5;            // pause between Opens of a locked file
constexpr uint16_t statlen = 665;         // Stat data area
constexpr int statscratch = 256;          // Stat key area (the engine may name a file there)

// Issues Open, repeating it for an inactive manager (at most 100 times) and
// for a locked file (without limit, pausing briefly).
int16_t openrepeated(RecFile* f, uint16_t ownerlen) {
  int repeats = 0;
  for (;;) {
    int16_t st = rfcall(opopen, f->recbuf, f->name, 0, ownerlen);
    if (st == stinactive && repeats < maxrepeats) {
      ++repeats;
    } else if (st == stfilelocked) {
      std::this_thread::sleep_for(std::chrono::milliseconds(lockpausems));
    } else {
      return st;
    }
  }
}

// A new descriptor for name, made current, with the owner name (if any) in
// its buffer; *ownerlen gets the owner's length for Open.
RecFile* newfile(const char* name, uint16_t reclen, const char* owner, uint16_t* ownerlen) {
  RecFile* f = static_cast<RecFile*>(memget(sizeof(RecFile)));
  rfcur = f;
  f->name = memdup(name);
  f->reclen = reclen;
  f->recbuf = static_cast<char*>(memget(reclen ? reclen : 1));
  f->keybuf = nullptr;
  f->keyno = 0;
  *ownerlen = 0;
  if (owner && reclen) {
    copyz(f->recbuf, owner, reclen);
    *ownerlen = static_cast<uint16_t>(std::strlen(owner) + 1);
    if (*ownerlen > reclen) *ownerlen = reclen;  // the owner copy is cut to recbuf
  }
  return f;
}

// The key buffer of the opened f; f pushed and current.
RecFile* opened(RecFile* f) {
  f->keybuf = static_cast<char*>(memzget(rfkeys()));
  rfuse(f);
  return f;
}

}  // namespace

RecFile* rfopen(const char* name, uint16_t reclen, const char* owner) {
  uint16_t ownerlen = 0;
  RecFile* f = newfile(name, reclen, owner, &ownerlen);
  if (openrepeated(f, ownerlen) != 0) rferror("OPEN");
  return opened(f);
}

RecFile* rfopenif(const char* name, uint16_t reclen, const char* owner) {
  RecFile* before = rfcur;
  uint16_t ownerlen = 0;
  RecFile* f = newfile(name, reclen, owner, &ownerlen);
  if (openrepeated(f, ownerlen) == 0) return opened(f);
  free(f->recbuf);
  free(f->name);
  free(f);
  rfcur = before;
  return nullptr;
}

uint16_t rfkeys() {
  uint8_t data[statlen] = {};
  char scratch[statscratch] = {};
  int counted = recmgr::statcounts(0);  // only the layout is wanted here
  int st = rfcall(opstat, data, scratch, 0, statlen);
  recmgr::statcounts(counted);
  if (st != 0) rferror("STAT");
  uint16_t nkeys = get16(data + 4);
  uint16_t longest = 0;
  int at = filespecsize;
  for (uint16_t k = 0; k < nkeys && at + keyspecsize <= statlen; ++k) {
    uint16_t len = get16(data + at + 2);
    while ((data[at + 4] & kfseg) && at + 2 * keyspecsize <= statlen) {
      at += keyspecsize;
      len = static_cast<uint16_t>(len + get16(data + at + 2));
    }
    at += keyspecsize;
    if (k < rfmaxkeys) rfcur->keylen[k] = len;
    if (len > longest) longest = len;
  }
  for (uint16_t k = nkeys; k < rfmaxkeys; ++k) rfcur->keylen[k] = 0;
  return static_cast<uint16_t>(longest + 1);
}

int rfsamefile(const RecFile* a, const RecFile* b) {
  if (!ptrok(a) || !ptrok(b) || !a->name || !b->name) return 0;
  return recmgr::samefile(a->pos, b->pos);
}

void rfuse(RecFile* f) {
  std::memmove(rfstack + 1, rfstack, (rfdepth - 1) * sizeof(RecFile*));
  rfstack[0] = f;
  rfcur = f;
}

void rfback() {
  std::memmove(rfstack, rfstack + 1, (rfdepth - 1) * sizeof(RecFile*));
  rfcur = rfstack[0];
}

void rfclose(RecFile* f) {
  rfcur = f;
  if (!ptrok(f) || f->name == nullptr) return;
  char* name = f->name;
  f->name = nullptr;
  if (rfcall(opclose, nullptr, nullptr, 0, 0) != 0)
    fatalf("BTRIEVE CLOSE ERROR %d ON FILE \"%s\"", rfstatus, name);
  free(f->keybuf);
  free(f->recbuf);
  free(name);
  free(f);
}
