// A legacy file is served read-only: writes give 46 and change nothing. Files
// the reader cannot serve give 2 (damaged) or 30 (compressed, variable-tail
// tables, keys that cannot be ordered) with a reason, never records.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "recmgr/codes.h"
#include "recmgr/fileform.h"
#include "tests/legacy/fixtures.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

using legacygen::Output;
using legacygen::Plan;
using legacygen::get16;
using legacygen::put16;
using namespace recmgr;

// Counts the records by stepping.
int stepcount(rmtest::RmFile& f) {
  int n = 0;
  for (int st = f.step(opstepfirst); st == 0; st = f.step(opstepnext)) n++;
  return n;
}

TEST(LegacyRefusal, WritesGiveAccessDeniedAndChangeNothing) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = legacytest::sampleplan(form, 512, true, 30);
    Output o = legacygen::build(s);
    testcommon::TempDir dir;
    std::string path = dir.write("W.DAT", o.bytes);
    rmtest::RmFile f;
    ASSERT_EQ(f.open(path, modenormal), 0);
    f.bufsize = 512;
    int before = stepcount(f);
    ASSERT_EQ(f.get(opgetfirst, 0), 0);
    std::string rec = f.rec.substr(0, f.datalen);
    std::string changed = rec;
    changed[12] = 'X';  // the city
    EXPECT_EQ(f.insert(legacytest::samplerecord(99999, "new", "Oslo", 3, 0), 0), staccess);
    ASSERT_EQ(f.get(opgetfirst, 0), 0);
    EXPECT_EQ(f.update(changed, 0), staccess);
    EXPECT_EQ(f.remove(0), staccess);
    // Inside a transaction too; its end then has nothing to commit.
    ASSERT_EQ(f.raw(opbegin, nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(f.insert(legacytest::samplerecord(99998, "new", "Rome", 3, 0), 0), staccess);
    ASSERT_EQ(f.get(opgetfirst, 0), 0);
    EXPECT_EQ(f.remove(0), staccess);
    EXPECT_EQ(f.raw(opend, nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(stepcount(f), before);
    ASSERT_EQ(f.get(opgetfirst, 0), 0);
    EXPECT_EQ(f.rec.substr(0, f.datalen), rec);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(testcommon::readfile(path), o.bytes);
  }
}

TEST(LegacyRefusal, EveryOpenModeServesTheFile) {
  Plan s = legacytest::sampleplan(6, 1024, false, 20);
  testcommon::TempDir dir;
  std::string path = dir.write("M.DAT", legacygen::build(s).bytes);
  for (int mode : {modenormal, modeaccel, modereadonly, modeverify, modeexclusive}) {
    SCOPED_TRACE(mode);
    rmtest::RmFile f;
    ASSERT_EQ(f.open(path, mode), 0);
    EXPECT_EQ(stepcount(f), 15);
  }
}

TEST(LegacyRefusal, FormAndStatOfAnOpenFile) {
  struct Case {
    int genform, level;
    uint16_t version;
    int form, reported, versionbyte;
  } cases[] = {{5, 4, 0, formpre6, 4, 0}, {5, 3, 0, formpre6, 3, 0},
               {6, 4, 0x0600, formv6, 0x0600, 0x60}, {6, 4, 0x0610, formv6, 0x0610, 0x61}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    Plan s = legacytest::sampleplan(c.genform, 1024, true, 24);
    s.level = static_cast<uint8_t>(c.level);
    s.version = c.version;
    testcommon::TempDir dir;
    std::string path = dir.write("F.DAT", legacygen::build(s).bytes);
    rmtest::RmFile f;
    ASSERT_EQ(f.open(path), 0);
    int form = 0, version = -1;
    ASSERT_EQ(fileform(f.pos, &form, &version), 0);
    EXPECT_EQ(form, c.form);
    EXPECT_EQ(version, c.reported);
    std::string st;
    ASSERT_EQ(f.stat(st, 4096, -1), 0);
    ASSERT_EQ(st.size(), 16u + 16 * 4);  // three keys, four segments, no ACS
    EXPECT_EQ(get16(st, 0), 16u);
    EXPECT_EQ(get16(st, 2), 1024u);
    EXPECT_EQ(static_cast<uint8_t>(st[4]), 3);
    EXPECT_EQ(static_cast<uint8_t>(st[5]), c.versionbyte);
    EXPECT_EQ(get16(st, 6) | get16(st, 8) << 16, 18u);
    EXPECT_EQ(get16(st, 16 + 2), 4u);  // key 0: the 4-byte id
    ASSERT_EQ(f.stat(st, 4096, 0), 0);
    EXPECT_EQ(static_cast<uint8_t>(st[5]), 0);
    EXPECT_EQ(f.stat(st, 40, -1), stdatabuf);
  }
  // Our own form says so.
  testcommon::TempDir dir;
  lhtest::Pair p = lhtest::makepair(dir, "own", legacytest::sampleplan(5, 512, false, 4));
  rmtest::RmFile f;
  ASSERT_EQ(f.open(p.ourpath), 0);
  int form = 0, version = -1;
  ASSERT_EQ(fileform(f.pos, &form, &version), 0);
  EXPECT_EQ(form, formours);
  EXPECT_EQ(version, 0);
  uint8_t closed[posblocksize] = {};
  EXPECT_EQ(fileform(closed, &form, &version), stnotopen);
}

// The file offset of record i's variable-tail pointer.
size_t tailat(const Plan& s, const Output& o, size_t i) { return o.slotat[i] + o.datafix + s.reclen; }
// The file offset of record i's duplicate pointer pair for linked key j.
size_t dupat(const Output& o, size_t i, int j) { return o.slotat[i] + o.dupsat + 8 * static_cast<size_t>(j); }

struct Damage {
  const char* name;
  std::function<void(std::string&, const Plan&, const Output&)> apply;
  int want;
  const char* reason;  // a word the reason must hold
};

// Records 0, 6, 12 ... 36 form one chain of key 1 (linked pair 0); 7 has a tail.
const Damage damages[] = {
    {"count one more", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x1C, get16(b, o.fcrat + 0x1C) + 1); }, 2, "records"},
    {"count one less", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x1C, get16(b, o.fcrat + 0x1C) - 1); }, 2, "records"},
    {"truncated", [](std::string& b, const Plan&, const Output&) { b.resize(b.size() / 2); }, 2, ""},
    {"tail pointer outside", [](std::string& b, const Plan& s, const Output& o) { b.replace(tailat(s, o, 7), 4, std::string("\x00\x00\xFF\x00", 4)); }, 2, "outside"},
    {"duplicate pointer outside", [](std::string& b, const Plan&, const Output& o) { legacygen::putswapped(b, dupat(o, 0, 0) + 4, 0x7FFFFFF0); }, 2, "chain"},
    {"duplicate chain ring", [](std::string& b, const Plan&, const Output& o) {
       legacygen::putswapped(b, dupat(o, 36, 0) + 4, o.pos[0]);
       legacygen::putswapped(b, dupat(o, 0, 0), o.pos[36]);
     }, 2, "loop"},
    {"compressed", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x106, get16(b, o.fcrat + 0x106) | 0x0008); }, 30, "compressed"},
    {"variable-tail tables", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x106, get16(b, o.fcrat + 0x106) | 0x0800); }, 30, "variable"},
};

// Opens bytes as a file and uses every part of it: Stat (which needs every
// key's order), a Step walk and a walk along each key. Returns the first
// status other than 0 and 9, with the reason the engine gave for it.
int usebytes(const std::string& bytes, std::string& reason) {
  testcommon::TempDir dir;
  std::string path = dir.write("D.DAT", bytes);
  rmtest::RmFile f;
  int st = f.open(path);  // Open, then Stat
  reason = openreason();
  if (reason.empty() && st) reason = damagereason();
  if (st) return st;
  f.bufsize = 1024;
  for (st = f.step(opstepfirst); st == 0; st = f.step(opstepnext)) {}
  for (int k = 0; st == steof && k < 3; k++)
    for (st = f.get(opgetfirst, k); st == 0; st = f.get(opgetnext, k)) {}
  f.close();
  if (st == steof) return 0;
  reason = damagereason();
  return st;
}

TEST(LegacyRefusal, DamagedAndUnsupportedFilesGiveAStatusAndAReason) {
  for (int form : {5, 6}) {
    Plan s = legacytest::sampleplan(form, 512, true, 40);
    Output o = legacygen::build(s);
    std::string reason;
    ASSERT_EQ(usebytes(o.bytes, reason), 0) << reason;
    EXPECT_EQ(reason, "");
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::to_string(form) + ": " + d.name);
      std::string b = o.bytes;
      d.apply(b, s, o);
      ASSERT_NE(b, o.bytes);
      EXPECT_EQ(usebytes(b, reason), d.want);
      EXPECT_FALSE(reason.empty());
      EXPECT_NE(reason.find(d.reason), std::string::npos) << reason;
    }
  }
}

TEST(LegacyRefusal, RepeatedValueOfAUniqueKeyIsDamage) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = legacytest::sampleplan(form, 512, false, 10);
    s.records[6].replace(0, 4, s.records[2].substr(0, 4));  // key 0 (no duplicates) twice
    std::string reason;
    EXPECT_EQ(usebytes(legacygen::build(s).bytes, reason), stio);
    EXPECT_NE(reason.find("unique"), std::string::npos) << reason;
  }
}

TEST(LegacyRefusal, KeyTypesThisEngineCannotOrderAreRefused) {
  // The score segment as a field type that is no key type, and as a later
  // version's type; the reason names it.
  const struct { uint8_t type; const char* named; } cases[] = {
      {12, "note (type code 12)"}, {13, "lvar (type code 13)"}, {16, "type code 16"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    Plan s = legacytest::sampleplan(6, 512, false, 10);
    s.keys[1].segs[1].type = c.type;
    std::string reason;
    EXPECT_EQ(usebytes(legacygen::build(s).bytes, reason), stnotours);
    EXPECT_NE(reason.find(std::string("a key is of ") + c.named), std::string::npos) << reason;
  }
}

TEST(LegacyRefusal, TwoOpensOfOneFileKeepTheirOwnCurrency) {
  Plan s = legacytest::sampleplan(5, 512, false, 12);
  testcommon::TempDir dir;
  std::string path = dir.write("T.DAT", legacygen::build(s).bytes);
  rmtest::RmFile a, b;
  ASSERT_EQ(a.open(path), 0);
  ASSERT_EQ(b.open(path), 0);
  ASSERT_EQ(a.get(opgetfirst, 0), 0);
  ASSERT_EQ(b.get(opgetlast, 0), 0);
  std::string first = a.rec, last = b.rec;
  EXPECT_NE(first, last);
  ASSERT_EQ(a.get(opgetprev, 0), steof);
  ASSERT_EQ(b.get(opgetprev, 0), 0);
  EXPECT_NE(b.rec, last);
}

}  // namespace
