// The table of open files behind position blocks, and the buffer helpers.
//
// A position block holds a tag, the slot of the file in the table and a check
// value drawn when the file was opened: a block that was never filled, was
// closed or was overwritten fails one of the three and gives stnotopen.
#include <cstring>
#include <random>
#include <vector>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "recmgr/collate.h"
#include "recmgr/engine.h"

namespace recmgr {
namespace {

constexpr uint8_t postag[4] = {'R', 'Z', 'P', 'B'};
constexpr size_t maxfiles = 1024;

struct Slot {
  std::unique_ptr<OpenFile> file;
  uint64_t check = 0;
};

std::vector<Slot> slots;

// A fresh, nonzero check value.
uint64_t newcheck() {
  static std::mt19937_64 gen{std::random_device{}()};
  uint64_t v;
  do v = gen(); while (v == 0);
  return v;
}

// Slot number named by a position block, or -1.
int slotof(const uint8_t* pos) {
  if (!pos || std::memcmp(pos, postag, 4) != 0) return -1;
  uint32_t n = get32(pos + 4);
  if (n >= slots.size() || !slots[n].file) return -1;
  uint64_t check;
  std::memcpy(&check, pos + 8, sizeof check);
  return check == slots[n].check ? static_cast<int>(n) : -1;
}

}  // namespace

int findfile(const uint8_t* pos, OpenFile** out) {
  int n = slotof(pos);
  if (n < 0) return stnotopen;
  *out = slots[static_cast<size_t>(n)].file.get();
  return stok;
}

int callfile(const Call& c, OpenFile** out) {
  if (!c.file) return stnotopen;
  *out = c.file;
  return stok;
}

int addfile(std::unique_ptr<OpenFile> f, uint8_t* pos) {
  size_t n = 0;
  while (n < slots.size() && slots[n].file) n++;
  if (n == maxfiles) return sttoomany;
  if (n == slots.size()) slots.emplace_back();
  slots[n].file = std::move(f);
  slots[n].check = newcheck();
  std::memset(pos, 0, posblocksize);
  std::memcpy(pos, postag, 4);
  put32(pos + 4, static_cast<uint32_t>(n));
  std::memcpy(pos + 8, &slots[n].check, sizeof slots[n].check);
  return stok;
}

void dropfile(uint8_t* pos) {
  int n = slotof(pos);
  if (n < 0) return;
  slots[static_cast<size_t>(n)].file.reset();
  slots[static_cast<size_t>(n)].check = 0;
  std::memset(pos, 0, posblocksize);
}

int openconflict(dev_t dev, ino_t ino, int mode) {
  for (const Slot& s : slots) {
    if (!s.file || s.file->dev != dev || s.file->ino != ino) continue;
    if (mode == modeexclusive || s.file->mode == modeexclusive) return stbadmode;
  }
  return stok;
}

int samefile(const uint8_t* pos1, const uint8_t* pos2) {
  OpenFile *a = nullptr, *b = nullptr;
  if (findfile(pos1, &a) != stok || findfile(pos2, &b) != stok) return 0;
  return a->dev == b->dev && a->ino == b->ino ? 1 : 0;
}

void eachfile(void (*fn)(OpenFile&)) {
  for (Slot& s : slots)
    if (s.file) fn(*s.file);
}

int datacap(const Call& c) { return (c.data && c.datalen) ? *c.datalen : 0; }

int putdata(Call& c, const void* src, int n) {
  int cap = datacap(c);
  int take = n < cap ? n : cap;
  if (take > 0) std::memcpy(c.data, src, static_cast<size_t>(take));
  if (c.datalen) *c.datalen = static_cast<uint16_t>(take);
  return take < n ? stdatabuf : stok;
}

int putkey(Call& c, const Key& key, const uint8_t* rec) {
  if (!c.key || c.keylen < key.len) return stkeybuf;
  keyfromrecord(key, rec, c.key);
  return stok;
}

void putposition(uint8_t* p, uint32_t id) {
  p[0] = static_cast<uint8_t>(id >> 16);
  p[1] = static_cast<uint8_t>(id >> 24);
  p[2] = static_cast<uint8_t>(id);
  p[3] = static_cast<uint8_t>(id >> 8);
}

uint32_t getposition(const uint8_t* p) {
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 24) | uint32_t(p[2]) | (uint32_t(p[3]) << 8);
}

}  // namespace recmgr
