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

}  // namespace

RecFile* rfopen(const char* name, uint16_t reclen, const char* owner) {
  RecFile* f = static_cast<RecFile*>(memget(sizeof(RecFile)));
  rfcur = f;
  f->name = memdup(name);
  f->reclen = reclen;
  f->recbuf = static_cast<char*>(memget(reclen ? reclen : 1));
  f->keybuf = nullptr;
  f->keyno = 0;
  uint16_t ownerlen = 0;
  if (owner && reclen) {
    copyz(f->recbuf, owner, reclen);
    ownerlen = static_cast<uint16_t>(std::strlen(owner) + 1);
    if (ownerlen > reclen) ownerlen = reclen;  // the owner copy is cut to recbuf
  }
  if (openrepeated(f, ownerlen) != 0) rferror("OPEN");
  f->keybuf = static_cast<char*>(memzget(rfkeys()));
  rfuse(f);
  return f;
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
