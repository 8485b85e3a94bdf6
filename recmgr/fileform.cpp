// What the engine knows beyond the statuses (fileform.h), and the notes the
// operations leave for it.
#include "recmgr/fileform.h"

#include <string>
#include <utility>

#include "recmgr/codes.h"
#include "recmgr/engine.h"

namespace recmgr {
namespace {

std::string openwhy;    // why the last Open failed, "" when it gave no reason
std::string damagewhy;  // why the last operation on a legacy file gave stio
int nomem = 0;          // the current call met SQLITE_NOMEM

}  // namespace

int fileform(const uint8_t* pos, int* form, int* version) {
  OpenFile* f = nullptr;
  int st = findfile(pos, &f);
  if (st != stok) return st;
  if (form) *form = f->form;
  if (version) *version = f->version;
  return stok;
}

const char* openreason() { return openwhy.c_str(); }

int outofmemory() { return nomem; }

const char* damagereason() { return damagewhy.c_str(); }

std::string& openreasontext() { return openwhy; }

std::string& damagereasontext() { return damagewhy; }

int damaged(std::string text) { return fail(damagewhy, stio, std::move(text)); }

void noteoutofmemory() { nomem = 1; }

void clearoutofmemory() { nomem = 0; }

}  // namespace recmgr
