// The stand-in record manager of the record-file tests.
#include "tests/recfile/fakeengine.h"

#include <algorithm>
#include <cstring>

#include "recfile/rfcall.h"

namespace fake {
namespace {

Engine state;

// Always present.
int present() { return 1; }

// The key 0 value of record i.
std::string keyof(const Engine& e, int i) { return e.records[i].substr(0, e.keylen); }

// Fills a Stat buffer: key count at bytes 4-5, 16-byte segments from byte 16.
int stat(Engine& e, uint8_t* data, uint16_t len) {
  if (16u + 16u * e.segments.size() > len) return 22;
  std::memset(data, 0, len);
  data[4] = static_cast<uint8_t>(e.nkeys), data[5] = static_cast<uint8_t>(e.nkeys >> 8);
  for (size_t s = 0; s < e.segments.size(); ++s) {
    uint8_t* d = data + 16 + 16 * s;
    d[2] = static_cast<uint8_t>(e.segments[s].length);
    d[3] = static_cast<uint8_t>(e.segments[s].length >> 8);
    d[4] = e.segments[s].continues ? 0x10 : 0;
  }
  return 0;
}

// Makes record i current: its key into the key buffer, the record into data.
int deliver(Engine& e, int i, bool keyonly, void* data, uint16_t* datalen, void* key) {
  if (i < 0 || i >= static_cast<int>(e.records.size())) return 9;
  e.cur = i;
  std::memcpy(key, e.records[i].data(), e.keylen);
  if (keyonly) return 0;
  const std::string& r = e.records[i];
  uint16_t n = static_cast<uint16_t>(std::min<size_t>(*datalen, r.size()));
  std::memcpy(data, r.data(), n);
  *datalen = n;
  return r.size() > n ? 22 : 0;
}

// Index of the first record whose key is equal (or greater) than the key buffer.
int find(const Engine& e, const void* key, bool greater) {
  std::string k(static_cast<const char*>(key), e.keylen);
  for (size_t i = 0; i < e.records.size(); ++i) {
    int c = keyof(e, static_cast<int>(i)).compare(k);
    if (greater ? c > 0 : c == 0) return static_cast<int>(i);
  }
  return -1;
}

// The Get operations, their key-only forms, Get Position and Get Direct.
int get(Engine& e, int base, void* data, uint16_t* datalen, void* key) {
  bool keyonly = base >= 55 && base <= 63;
  if (keyonly) base -= 50;
  switch (base) {
    case 5: { int i = find(e, key, false); return i < 0 ? 4 : deliver(e, i, keyonly, data, datalen, key); }
    case 8: { int i = find(e, key, true); return i < 0 ? 9 : deliver(e, i, keyonly, data, datalen, key); }
    case 12: return e.records.empty() ? 9 : deliver(e, 0, keyonly, data, datalen, key);
    case 6: return e.cur < 0 ? 8 : deliver(e, e.cur + 1, keyonly, data, datalen, key);
    case 22: {
      if (e.cur < 0) return 8;
      uint32_t p = static_cast<uint32_t>(e.cur) * 100 + 7;
      std::memcpy(data, &p, 4);
      return 0;
    }
    case 23: {
      uint32_t p;
      std::memcpy(&p, data, 4);
      if (p % 100 != 7 || p / 100 >= e.records.size()) return 43;
      return deliver(e, static_cast<int>(p / 100), false, data, datalen, key);
    }
  }
  return 0;
}

// The engine entry point.
int call(int op, uint8_t* pos, void* data, uint16_t* datalen, void* key, int keylen, int keynum) {
  Engine& e = state;
  Call c{op, keynum, datalen ? *datalen : uint16_t(0), keylen, data != nullptr, key != nullptr, "", pos};
  if (key) c.key.assign(static_cast<const char*>(key), strnlen(static_cast<const char*>(key), 64));
  e.calls.push_back(c);
  if (op == 0) {
    if (e.opens.empty()) return 0;
    int st = e.opens.front();
    e.opens.pop_front();
    return st;
  }
  if (auto f = e.forced.find(op); f != e.forced.end()) return f->second;
  if (op == 15) return stat(e, static_cast<uint8_t*>(data), *datalen);
  if (op == 1) return 0;
  return get(e, op % 100, data, datalen, key);
}

}  // namespace

// Calls with that operation code.
int Engine::count(int op) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [op](const Call& c) { return c.op == op; }));
}

// The stand-in's state.
Engine& engine() { return state; }

// Points rfcall at the stand-in and clears its state.
void install() {
  state = Engine{};
  rfengineset(call);
  rfpresentset(present);
}

// Puts recmgr back behind rfcall.
void uninstall() {
  rfengineset(nullptr);
  rfpresentset(nullptr);
}

}  // namespace fake
