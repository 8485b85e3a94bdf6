// Generated legacy files, their own-form twins and conversions for the tests.
#include "tests/recmgr_legacy/lhfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "recmgr/codes.h"

namespace lhtest {
namespace {

using legacygen::get16;
using legacygen::put16;

// The 265-byte ACS block of a plan's sequence n (0 its own, n moreacs[n - 1]).
std::string acsblock(const legacygen::Plan& s, size_t n) {
  // Number 0 is the plan's own sequence and n > 0 is moreacs[n - 1], so number 2 reads moreacs[1].
  // A number past the end throws from at().
  const std::string& name = n ? s.moreacs.at(n - 1).name : s.acsname;
  const std::array<uint8_t, 256>& table = n ? s.moreacs.at(n - 1).table : s.acstable;
  // The 265 bytes are one marker byte, an 8-byte name and a 256-byte table starting at 9. A
  // shorter name stays padded with zeros and a longer one is cut.
  std::string b(265, '\0');
  b[0] = static_cast<char>(0xAC);
  std::memcpy(&b[1], name.data(), std::min<size_t>(8, name.size()));
  for (int i = 0; i < 256; i++) b[9 + static_cast<size_t>(i)] = static_cast<char>(table[static_cast<size_t>(i)]);
  return b;
}

}  // namespace

// The Create buffer of the plan's layout.
std::string createbuffer(const legacygen::Plan& s) {
  // A 16-byte header, then one 16-byte spec per segment, then the ACS blocks. planfromfile reads
  // the header and specs back at the same offsets.
  std::string b(16, '\0');
  put16(b, 0, s.reclen);
  put16(b, 2, s.ps);
  put16(b, 4, static_cast<uint32_t>(s.keys.size()));
  put16(b, 10, (s.variable ? recmgr::ffvariable : 0) | s.extraflags);
  size_t nacs = 0;  // sequences the keys use
  for (const legacygen::Key& k : s.keys) {
    for (size_t i = 0; i < k.segs.size(); i++) {
      const legacygen::Seg& g = k.segs[i];
      std::string spec(16, '\0');
      // The plan counts offsets from 0, the spec from 1; planfromfile takes the 1 off again.
      put16(spec, 0, g.offset + 1u);
      put16(spec, 2, g.len);
      // The segment flag means another segment follows, so a key of three segments has it set, set
      // and clear.
      put16(spec, 4, g.flags | (i + 1 < k.segs.size() ? recmgr::kfseg : 0));
      spec[10] = static_cast<char>(g.type);
      spec[11] = static_cast<char>(g.nullval);
      // The highest number used decides the count: if the only ACS segment uses number 2, nacs is
      // 3 and blocks 0 to 2 are all written, which keeps each number equal to its block's place.
      if (g.flags & recmgr::kfacs) spec[15] = static_cast<char>(g.acs), nacs = std::max<size_t>(nacs, g.acs + 1u);
      b += spec;
    }
  }
  for (size_t n = 0; n < nacs; n++) b += acsblock(s, n);
  return b;
}

// Indices of the live records in insertion order.
std::vector<size_t> liverecords(const legacygen::Plan& s) {
  std::vector<size_t> live;
  for (size_t i = 0; i < s.records.size(); i++)
    if (std::find(s.deleted.begin(), s.deleted.end(), i) == s.deleted.end()) live.push_back(i);
  return live;
}

// Writes bytes to path.
void writefile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// Both files of a plan.
Pair makepair(const testcommon::TempDir& dir, const std::string& stem, const legacygen::Plan& s) {
  Pair p;
  p.plan = s;
  p.out = legacygen::build(s);
  p.legacypath = dir.file(stem + ".dat");
  p.ourpath = dir.file(stem + ".rz");
  writefile(p.legacypath, p.out.bytes);
  rmtest::RmFile f;
  int st = f.make(p.ourpath, createbuffer(s));
  if (st != 0) throw std::runtime_error("create status " + std::to_string(st));
  // One transaction: the records are written at its end, in one go.
  st = f.raw(recmgr::opbegin, nullptr, nullptr, nullptr, 0, 0);
  if (st != 0) throw std::runtime_error("begin status " + std::to_string(st));
  // Inserting in this order lets the tests match the j-th record stepped to in this file with the
  // j-th live index.
  for (size_t i : liverecords(s)) {
    // A copy gives the call a writable buffer while the plan's record stays as it was.
    std::string rec = s.records[i];
    uint16_t len = static_cast<uint16_t>(rec.size());
    std::string key(255, '\0');
    st = f.raw(recmgr::opinsert, rec.data(), &len, key.data(), 255, 0);
    if (st != 0) throw std::runtime_error("insert status " + std::to_string(st));
  }
  st = f.raw(recmgr::opend, nullptr, nullptr, nullptr, 0, 0);
  if (st != 0) throw std::runtime_error("end status " + std::to_string(st));
  return p;
}

// Position bytes: the most significant word first, each word little-endian.
uint32_t decodeposition(const uint8_t* p) {
  // For example, the bytes 01 00 34 12 give 0x00011234.
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 24) | uint32_t(p[2]) | (uint32_t(p[3]) << 8);
}

// The layout and records of an own-form file as a legacy plan.
legacygen::Plan planfromfile(const std::string& path, int form, const std::function<void(const std::string&)>& each) {
  rmtest::RmFile f;
  if (f.open(path, recmgr::modereadonly) != 0) throw std::runtime_error("cannot open " + path);
  std::string st;
  if (f.stat(st, 4096, -1) != 0) throw std::runtime_error("cannot stat " + path);
  legacygen::Plan s;
  s.form = form;
  s.reclen = get16(st, 0);
  s.ps = get16(st, 2);
  uint16_t flags = get16(st, 10);
  s.variable = flags & recmgr::ffvariable;
  // The segment specs start right after the 16-byte header.
  size_t at = 16;
  for (int k = 0; k < static_cast<uint8_t>(st[4]); k++) {
    legacygen::Key key;
    uint16_t sf = 0;
    // Each key has at least one segment, and the first spec without the segment flag ends it.
    do {
      legacygen::Seg g;
      g.offset = static_cast<uint16_t>(get16(st, at) - 1);
      g.len = get16(st, at + 2);
      sf = get16(st, at + 4);
      // The flag is dropped because createbuffer derives it from the segment's place in the key.
      g.flags = static_cast<uint16_t>(sf & ~recmgr::kfseg);
      g.type = static_cast<uint8_t>(st[at + 10]);
      g.nullval = static_cast<uint8_t>(st[at + 11]);
      key.segs.push_back(g);
      at += 16;
    } while (sf & recmgr::kfseg);
    s.keys.push_back(key);
  }
  // The largest length 16 bits can hold, so that long variable records fit the buffer.
  f.bufsize = 65535;
  for (int rc = f.step(recmgr::opstepfirst); rc == 0; rc = f.step(recmgr::opstepnext))
    if (each) each(f.rec.substr(0, f.datalen));
    else s.records.push_back(f.rec.substr(0, f.datalen));
  // When each was given, records is empty here, and the caller has to supply a source before
  // writing the plan.
  return s;
}

}  // namespace lhtest
