// The engine's call rules: key number and key buffer length for every
// operation that takes them (6 and 21, checked before anything is written),
// the no-currency-change form (key number -1), key-only and data-only files
// (41), repeating duplicates by record position, and the reserved duplicate
// pointers and pre-allocation kept in the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

namespace {

using namespace recmgr;
using rmtest::RmFile;
using rmtest::Seg;

// Key 0: an 8-byte unique string at 1; key 1: a 2-byte integer at 9 with
// duplicates, modifiable. Records of 16 bytes.
std::string twokeys(uint16_t fileflags = 0) {
  return rmtest::createbuffer(16, 512, {{Seg{1, 8, 0, ktstring}}, {Seg{9, 2, kfdup | kfmod, ktinteger}}},
                              fileflags);
}

// A record: 8-byte name, 2-byte number, tail to 16 bytes.
std::string rec(const std::string& name, int number, char tail = '.') {
  std::string r = name;
  r.resize(8, ' ');
  r += rmtest::le(number, 2);
  r.resize(16, tail);
  return r;
}

// Every record in physical order, concatenated.
std::string contents(RmFile& f) {
  std::string all;
  for (int st = f.step(opstepfirst); st == 0; st = f.step(opstepnext)) all += f.rec.substr(0, 16);
  return all;
}

enum Operation { insert, update, direct, getequal, getfirst, opcount };
const char* const opnames[] = {"Insert", "Update", "GetDirect", "GetEqual", "GetFirst"};

// The status of each operation for key buffers of 1, 7 and 8 bytes (rows)
// and key numbers 0, 1, 2 and -1 (columns). Key 0 is 8 bytes long, key 1 two,
// and the file has no key 2.
constexpr int expected[opcount][3][4] = {
    /* Insert    */ {{21, 21, 6, 0}, {21, 0, 6, 0}, {0, 0, 6, 0}},
    /* Update    */ {{21, 21, 6, 0}, {21, 0, 6, 0}, {0, 0, 6, 0}},
    /* GetDirect */ {{21, 21, 6, 0}, {21, 0, 6, 0}, {0, 0, 6, 0}},
    /* GetEqual  */ {{21, 21, 6, 6}, {21, 0, 6, 6}, {0, 0, 6, 6}},
    /* GetFirst  */ {{21, 21, 6, 6}, {21, 0, 6, 6}, {0, 0, 6, 6}},
};
constexpr int keylens[3] = {1, 7, 8};
constexpr int keynums[4] = {0, 1, 2, -1};

TEST(CallRules, KeyNumberAndKeyBufferForEveryOperation) {
  testcommon::TempDir dir;
  for (int op = 0; op < opcount; ++op) {
    for (int l = 0; l < 3; ++l) {
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(std::string(opnames[op]) + ", key buffer " + std::to_string(keylens[l]) +
                     ", key number " + std::to_string(keynums[k]));
        RmFile f;
        ASSERT_EQ(f.make(dir.file("t.dat"), twokeys()), 0);
        ASSERT_EQ(f.insert(rec("ALPHA", 1)), 0);
        ASSERT_EQ(f.insert(rec("BETA", 2)), 0);
        uint32_t alpha = 0;
        ASSERT_EQ(f.get(opgetequal, 0, "ALPHA   "), 0);
        ASSERT_EQ(f.position(&alpha), 0);
        std::string before = contents(f);
        // Current on ALPHA through the key the call names (Update must name that path).
        ASSERT_EQ(f.get(opgetequal, keynums[k] == 1 ? 1 : 0, keynums[k] == 1 ? rmtest::le(1, 2) : "ALPHA   "), 0);
        std::string data;
        int code = 0;
        switch (op) {
          case insert: data = rec("GAMMA", 3), code = opinsert; break;
          case update: data = rec("ALPHA", 7, '*'), code = opupdate; break;
          case direct: data = std::string(16, '\0'), code = opgetdirect; break;
          case getequal: data = std::string(16, '\0'), code = opgetequal; break;
          default: data = std::string(16, '\0'), code = opgetfirst; break;
        }
        if (op == direct) std::memcpy(data.data(), &alpha, 4);  // the position as Get Position gave it
        std::string key(static_cast<size_t>(keylens[l]), '\xEE');
        if (op == getequal) {
          std::string value = keynums[k] == 1 ? rmtest::le(1, 2) : std::string("ALPHA   ");
          size_t n = std::min(key.size(), value.size());
          key.replace(0, n, value.substr(0, n));
        }
        std::string keybefore = key;
        uint16_t len = 16;
        int st = f.raw(code, data.data(), &len, key.data(), keylens[l], keynums[k]);
        EXPECT_EQ(st, expected[op][l][k]);
        if (st != 0 && (op == insert || op == update)) {
          EXPECT_EQ(contents(f), before);  // nothing written
        }
        if (st == 0 && keynums[k] == -1) {
          EXPECT_EQ(key, keybefore);  // the key buffer left alone
        }
        if (st == 0 && op == insert) {
          EXPECT_EQ(contents(f).size(), before.size() + 16);
        }
        if (st == 0 && op == update) {
          EXPECT_NE(contents(f), before);
        }
      }
    }
  }
}

TEST(CallRules, KeyNumberMinusOneLeavesLogicalCurrency) {
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("t.dat"), twokeys()), 0);
  for (const char* n : {"ALPHA", "BETA", "DELTA"}) ASSERT_EQ(f.insert(rec(n, 1)), 0);
  // Insert with -1 after Get Equal: Get Next goes on from ALPHA, not from the new record.
  ASSERT_EQ(f.get(opgetequal, 0, "ALPHA   "), 0);
  ASSERT_EQ(f.insert(rec("CHARLIE", 1), -1), 0);
  ASSERT_EQ(f.get(opgetnext, 0), 0);
  EXPECT_EQ(f.rec.substr(0, 8), "BETA    ");
  // ... and physical currency is on the new record: Step Next finds nothing after it.
  EXPECT_EQ(f.step(opstepnext), 9);
  // Update with -1 on another path than the Get's: allowed, key buffer kept, Get Next goes on.
  ASSERT_EQ(f.get(opgetequal, 0, "ALPHA   "), 0);
  ASSERT_EQ(f.update(rec("ALPHA", 5), -1), 0);
  ASSERT_EQ(f.get(opgetnext, 0), 0);
  EXPECT_EQ(f.rec.substr(0, 8), "BETA    ");
  // Get Direct with -1: the record, physical currency on it, no logical currency.
  uint32_t beta = 0;
  ASSERT_EQ(f.position(&beta), 0);
  ASSERT_EQ(f.get(opgetfirst, 0), 0);
  ASSERT_EQ(f.direct(beta, -1), 0);
  EXPECT_EQ(f.rec.substr(0, 8), "BETA    ");
  EXPECT_EQ(f.get(opgetnext, 0), 8);
  ASSERT_EQ(f.direct(beta, -1), 0);
  ASSERT_EQ(f.step(opstepnext), 0);
  EXPECT_EQ(f.rec.substr(0, 8), "DELTA   ");
}

TEST(CallRules, KeyOnlyAndDataOnlyFilesRefuseWhatTheyCannotDo) {
  testcommon::TempDir dir;
  RmFile k;
  ASSERT_EQ(k.make(dir.file("keyonly.dat"), twokeys(ffkeyonly)), 0);
  ASSERT_EQ(k.insert(rec("ALPHA", 1)), 0);
  EXPECT_EQ(k.get(opgetfirst, 0), 0);
  EXPECT_EQ(k.get(opgetequal + keyonlybias, 0, "ALPHA   "), 0);
  for (int op : {opstepfirst, opstepnext, opsteplast, opstepprev}) EXPECT_EQ(k.step(op), 41) << op;
  ASSERT_EQ(k.get(opgetfirst, 0), 0);
  EXPECT_EQ(k.update(rec("ALPHA", 2), 0), 41);
  EXPECT_EQ(k.remove(0), 41);
  ASSERT_EQ(k.get(opgetfirst, 0), 0);
  EXPECT_EQ(k.rec.substr(0, 16), rec("ALPHA", 1));  // neither written
  RmFile d;
  ASSERT_EQ(d.make(dir.file("dataonly.dat"), rmtest::createbuffer(16, 512, {})), 0);
  ASSERT_EQ(d.insert(rec("ALPHA", 1)), 0);
  for (int op = opgetequal; op <= opgetlast; ++op) {
    EXPECT_EQ(d.get(op, 0, "ALPHA   "), 41) << op;
    EXPECT_EQ(d.get(op + keyonlybias, 0, "ALPHA   "), 41) << op;
  }
  EXPECT_EQ(d.step(opstepfirst), 0);
  uint32_t p = 0;
  ASSERT_EQ(d.position(&p), 0);
  EXPECT_EQ(d.direct(p, 0), 0);
  EXPECT_EQ(d.update(rec("ALPHA", 2), 0), 0);
  EXPECT_EQ(d.remove(0), 0);
}

TEST(CallRules, RepeatingDuplicatesGoByRecordPositionLinkedOnesByInsertion) {
  testcommon::TempDir dir;
  for (uint16_t repeat : {uint16_t(0), kfrepeat}) {
    SCOPED_TRACE(repeat ? "repeating" : "linked");
    RmFile f;
    std::string buf = rmtest::createbuffer(16, 512, {{Seg{1, 8, 0, ktstring}}, {Seg{9, 2, uint16_t(kfdup | kfmod | repeat), ktinteger}}});
    ASSERT_EQ(f.make(dir.file(repeat ? "r.dat" : "l.dat"), buf), 0);
    for (const char* n : {"X", "Y", "Z"}) ASSERT_EQ(f.insert(rec(n, 5)), 0);
    // X moves away and back: a linked duplicate goes to the end of its group.
    ASSERT_EQ(f.get(opgetequal, 1, rmtest::le(5, 2)), 0);
    ASSERT_EQ(f.update(rec("X", 6), 1), 0);
    ASSERT_EQ(f.get(opgetequal, 1, rmtest::le(6, 2)), 0);
    ASSERT_EQ(f.update(rec("X", 5), 1), 0);
    EXPECT_EQ(rmtest::walk(f, 1, opgetfirst, opgetnext, 0), repeat ? "XYZ" : "YZX");
    EXPECT_EQ(rmtest::walk(f, 1, opgetlast, opgetprev, 0), repeat ? "ZYX" : "XZY");
  }
}

TEST(CallRules, ReservedDuplicatePointersAndAllocationAreKept) {
  testcommon::TempDir dir;
  std::string buf = twokeys(0x0100 | 0x0004);
  buf[12] = 3;                        // duplicate pointers to reserve
  buf[14] = 0x2C, buf[15] = 0x01;     // 300 pages to pre-allocate
  RmFile f;
  ASSERT_EQ(f.make(dir.file("t.dat"), buf), 0);
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(dir.file("t.dat")), 0);  // kept in the file, not only in memory
  std::string st;
  ASSERT_EQ(f.stat(st, 665, -1), 0);
  EXPECT_EQ(static_cast<uint8_t>(st[12]), 3);
  EXPECT_EQ(static_cast<uint8_t>(st[14]) | static_cast<uint8_t>(st[15]) << 8, 300);
  ASSERT_EQ(f.stat(st, 665, 0), 0);
  EXPECT_EQ(st[12], 0);  // only key number -1 reports the unused pointers
}

}  // namespace
