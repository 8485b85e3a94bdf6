// Test helpers for the record manager.
#include "tests/recmgr/rmfixture.h"

#include <algorithm>
#include <cstring>

namespace rmtest {
namespace {

// Stores a little-endian 16-bit value into s at at.
void put16(std::string& s, size_t at, int v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

// The Create buffer for a layout.
std::string createbuffer(int reclen, int page, const std::vector<KeyDesc>& keys,
                         uint16_t fileflags, const std::string& acs) {
  std::string b(16, '\0');
  put16(b, 0, reclen);
  put16(b, 2, page);
  put16(b, 4, static_cast<int>(keys.size()));
  put16(b, 10, fileflags);
  for (const KeyDesc& k : keys) {
    for (size_t i = 0; i < k.size(); i++) {
      std::string spec(16, '\0');
      uint16_t flags = k[i].flags;
      if (i + 1 < k.size()) flags |= recmgr::kfseg;
      if (k[i].type >= 0) flags |= recmgr::kfext;
      put16(spec, 0, k[i].pos);
      put16(spec, 2, k[i].len);
      put16(spec, 4, flags);
      spec[10] = static_cast<char>(k[i].type >= 0 ? k[i].type : 0);
      spec[11] = static_cast<char>(k[i].nullval);
      spec[15] = static_cast<char>(k[i].acsno);
      b += spec;
    }
  }
  return b + acs;
}

// A 265-byte ACS block.
std::string acsblock(const char* name, uint8_t (*fn)(uint8_t)) {
  std::string b(265, '\0');
  b[0] = static_cast<char>(0xAC);
  std::memcpy(&b[1], name, std::min<size_t>(8, std::strlen(name)));
  for (int i = 0; i < 256; i++) b[9 + i] = static_cast<char>(fn(static_cast<uint8_t>(i)));
  return b;
}

// Little-endian bytes of v.
std::string le(int64_t v, int n) {
  std::string s(static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; i++) s[i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// Closes the file when the test left it open.
RmFile::~RmFile() {
  if (isopen) close();
}

// One call on this file's position block.
int RmFile::raw(int code, void* data, uint16_t* len, void* keybuf, int keylen, int keynum) {
  return recmgr::call(code, pos, data, len, keybuf, keylen, keynum);
}

// Create, then Open.
int RmFile::make(const std::string& path, const std::string& createbuf, int mode) {
  std::string buf = createbuf;
  std::string name = path;
  uint16_t len = static_cast<uint16_t>(buf.size());
  int st = raw(recmgr::opcreate, buf.data(), &len, name.data(), static_cast<int>(name.size() + 1), 0);
  return st ? st : open(path, mode);
}

// Open, then Stat for the record length.
int RmFile::open(const std::string& path, int mode) {
  std::string name = path;
  int st = raw(recmgr::opopen, nullptr, nullptr, name.data(), static_cast<int>(name.size() + 1), mode);
  if (st) return st;
  isopen = true;
  std::string s;
  st = stat(s, 33455);  // room for the largest layout
  if (st == 0) reclen = static_cast<uint8_t>(s[0]) | (static_cast<uint8_t>(s[1]) << 8);
  bufsize = reclen;
  return st;
}

// Close.
int RmFile::close() {
  isopen = false;
  return raw(recmgr::opclose, nullptr, nullptr, nullptr, 0, 0);
}

// Insert a record padded to the record length.
int RmFile::insert(const std::string& r, int k) {
  std::string data = r;
  if (static_cast<int>(data.size()) < reclen) data.resize(static_cast<size_t>(reclen), '\0');
  key.assign(255, '\0');
  datalen = static_cast<uint16_t>(data.size());
  int st = raw(recmgr::opinsert, data.data(), &datalen, key.data(), 255, k);
  rec = data;
  return st;
}

// Any Get with a key value; the record and key come back in rec and key.
int RmFile::get(int code, int k, const std::string& keyvalue) {
  key.assign(255, '\0');
  std::copy(keyvalue.begin(), keyvalue.end(), key.begin());
  rec.assign(static_cast<size_t>(bufsize), '\x5A');
  datalen = static_cast<uint16_t>(bufsize);
  return raw(code, rec.data(), &datalen, key.data(), 255, k);
}

// Any Step; the record comes back in rec.
int RmFile::step(int code) {
  rec.assign(static_cast<size_t>(bufsize), '\x5A');
  datalen = static_cast<uint16_t>(bufsize);
  return raw(code, rec.data(), &datalen, nullptr, 0, 0);
}

// Update with a record padded to the record length.
int RmFile::update(const std::string& r, int k) {
  std::string data = r;
  if (static_cast<int>(data.size()) < reclen) data.resize(static_cast<size_t>(reclen), '\0');
  key.assign(255, '\0');
  datalen = static_cast<uint16_t>(data.size());
  return raw(recmgr::opupdate, data.data(), &datalen, key.data(), 255, k);
}

// Delete the current record.
int RmFile::remove(int k) { return raw(recmgr::opdelete, nullptr, nullptr, nullptr, 0, k); }

// Get Position: the 4 bytes as they come.
int RmFile::position(uint32_t* out) {
  uint8_t b[4] = {};
  uint16_t len = 4;
  int st = raw(recmgr::opgetpos, b, &len, nullptr, 0, 0);
  std::memcpy(out, b, 4);
  return st;
}

// Get Direct at a position from position().
int RmFile::direct(uint32_t p, int k) {
  rec.assign(static_cast<size_t>(std::max(bufsize, 4)), '\x5A');
  std::memcpy(rec.data(), &p, 4);
  key.assign(255, '\0');
  datalen = static_cast<uint16_t>(rec.size());
  return raw(recmgr::opgetdirect, rec.data(), &datalen, key.data(), 255, k);
}

// Stat into a buffer of cap bytes.
int RmFile::stat(std::string& out, int cap, int keynum) {
  out.assign(static_cast<size_t>(cap), '\0');
  std::string scratch(64, '\0');
  uint16_t len = static_cast<uint16_t>(cap);
  int st = raw(recmgr::opstat, out.data(), &len, scratch.data(), 64, keynum);
  if (st == 0) out.resize(len);
  return st;
}

// Tags met walking a key path.
std::string walk(RmFile& f, int k, int first, int next, int tagat, int* endstatus) {
  std::string tags;
  int st = f.get(first, k);
  while (st == 0) {
    tags += f.rec[static_cast<size_t>(tagat)];
    st = f.get(next, k);
  }
  if (endstatus) *endstatus = st;
  return tags;
}

}  // namespace rmtest
