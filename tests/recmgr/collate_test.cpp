// Index order by key type, direction and case rule; every key type against
// the table of values in collation order; segmented keys of mixed types; null
// keys; alternate collating sequences, one per key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "recmgr/collate.h"
#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"
#include "tests/recmgr/sqlfile.h"
#include "tests/recmgr/typeorder.h"

using namespace recmgr;
using rmtest::RmFile;
using rmtest::Seg;

namespace {

constexpr int reclen = 20;
constexpr int tagat = 19;

// A record holding bytes at offset 0 and a tag at the end.
std::string rec(const std::string& bytes, char tag) {
  std::string r(reclen, '\0');
  r.replace(0, bytes.size(), bytes);
  r[tagat] = tag;
  return r;
}

std::string z(const char* s, size_t n) { return std::string(s, n); }

struct OrderCase {
  const char* what;
  Seg seg;
  std::vector<std::string> values;  // inserted in order, tagged '1', '2', ...
  const char* order;                // tags in index order
};

// The tags met walking key 0 of a new file holding the values.
std::string orderof(const OrderCase& c, const std::string& acs = "") {
  testcommon::TempDir dir;
  RmFile f;
  EXPECT_EQ(f.make(dir.file("k.dat"), rmtest::createbuffer(reclen, 512, {{c.seg}}, 0, acs)), 0);
  for (size_t i = 0; i < c.values.size(); i++)
    EXPECT_EQ(f.insert(rec(c.values[i], static_cast<char>('1' + i))), 0);
  std::string forward = rmtest::walk(f, 0, opgetfirst, opgetnext, tagat);
  std::string backward = rmtest::walk(f, 0, opgetlast, opgetprev, tagat);
  // Backwards is the exact reverse: groups of equal values newest first.
  EXPECT_EQ(backward, std::string(forward.rbegin(), forward.rend()));
  return forward;
}

TEST(Collate, EachTypeSortsByItsRule) {
  const uint16_t d = kfdup;
  const OrderCase cases[] = {
      {"string bytes", {1, 4, d, ktstring}, {"b", "B", "a", "ab"}, "2341"},
      {"string case-blind", {1, 4, d | kfnocase, ktstring}, {"b", "B", "a", "ab"}, "3412"},
      {"string descending", {1, 4, d | kfdesc, ktstring}, {"a", "c", "b"}, "231"},
      {"old-style string", {1, 4, d, -1}, {"b", "a"}, "21"},
      {"integer 2", {1, 2, d, ktinteger},
       {rmtest::le(-1, 2), rmtest::le(300, 2), rmtest::le(0, 2), rmtest::le(-300, 2), rmtest::le(5, 2)},
       "41352"},
      {"integer 1", {1, 1, d, ktinteger},
       {rmtest::le(-128, 1), rmtest::le(127, 1), rmtest::le(0, 1), rmtest::le(-1, 1)}, "1432"},
      {"integer 8", {1, 8, d, ktinteger},
       {rmtest::le(INT64_MIN + 1, 8), rmtest::le(int64_t(1) << 40, 8), rmtest::le(-5, 8),
        rmtest::le(0, 8)},
       "1342"},
      {"integer 4 descending", {1, 4, d | kfdesc, ktinteger},
       {rmtest::le(1, 4), rmtest::le(-1, 4), rmtest::le(100, 4)}, "312"},
      {"unsigned 2", {1, 2, d, ktunsigned},
       {rmtest::le(0xFFFF, 2), rmtest::le(1, 2), rmtest::le(0x100, 2), rmtest::le(0, 2)}, "4231"},
      {"unsigned 4", {1, 4, d, ktunsigned},
       {rmtest::le(0x80000000, 4), rmtest::le(0x7FFFFFFF, 4), rmtest::le(1, 4)}, "321"},
      {"old-style binary", {1, 2, d | kfbinary, -1},
       {rmtest::le(0x0100, 2), rmtest::le(0x00FF, 2)}, "21"},
      {"old-style binary of 6", {1, 6, d | kfbinary, -1},
       {rmtest::le(int64_t(1) << 40, 6), rmtest::le(0xFF, 6), rmtest::le(0x100, 6)}, "231"},
      {"zstring up to the zero", {1, 6, d, ktzstring},
       {z("abc\0xy", 6), z("abcd\0\0", 6), z("ab\0zzz", 6), z("abc\0aa", 6)}, "3142"},
      {"zstring case-blind", {1, 6, d | kfnocase, ktzstring}, {"Abc", "abc", "ABD", "abb"}, "4123"},
      {"lstring by its length", {1, 6, d, ktlstring},
       {z("\3abcZZ", 6), z("\4abcd", 5), z("\2abqqq", 6), z("\3abcAA", 6), z("\1a", 2),
        z("\2a\0", 3)},
       "563142"},
      {"lstring descending", {1, 6, d | kfdesc, ktlstring}, {z("\1b", 2), z("\2ba", 3), z("\1a", 2)},
       "213"},
      {"autoincrement", {1, 4, 0, ktautoinc}, {rmtest::le(7, 4), rmtest::le(3, 4), rmtest::le(9, 4)},
       "213"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(orderof(c), c.order);
  }
}

TEST(Collate, AlternateSequenceMapsEveryByte) {
  // A table that reverses the byte order makes the index run backwards.
  std::string acs = rmtest::acsblock("REVERSE", [](uint8_t b) { return uint8_t(255 - b); });
  OrderCase c{"acs", {1, 2, kfdup | kfacs, ktstring}, {"a", "c", "b"}, "231"};
  EXPECT_EQ(orderof(c, acs), c.order);
}

// Insertion numbers met walking key 0 from first to last (or last to first).
std::vector<int> walknumbers(RmFile& f, int first, int next, int at) {
  std::vector<int> out;
  for (int st = f.get(first, 0); st == 0; st = f.get(next, 0)) out.push_back(static_cast<uint8_t>(f.rec[at]));
  return out;
}

TEST(Collate, EveryKeyTypeSortsAsTheTableSays) {
  for (const rmtest::TypeOrder& t : rmtest::typeorders()) {
    for (uint16_t dir : {uint16_t(0), kfdesc}) {
      SCOPED_TRACE(std::string(t.what) + (dir ? " descending" : ""));
      testcommon::TempDir tmp;
      RmFile f;
      int at = t.len;  // the insertion number follows the key
      ASSERT_EQ(f.make(tmp.file("t.dat"),
                       rmtest::createbuffer(std::max(t.len + 1, 4), 512, {{{1, t.len, uint16_t(kfdup | dir), t.type}}})),
                0);
      std::vector<std::string> values = rmtest::shuffled(t);
      for (size_t i = 0; i < values.size(); i++) ASSERT_EQ(f.insert(values[i] + char(i)), 0) << i;
      std::vector<int> want = rmtest::expectedorder(t);
      if (dir) {
        // Groups in reverse, equal values still oldest first.
        std::vector<int> g = rmtest::shuffledgroups(t);
        std::stable_sort(want.begin(), want.end(), [&](int a, int b) { return g[size_t(a)] > g[size_t(b)]; });
      }
      EXPECT_EQ(walknumbers(f, opgetfirst, opgetnext, at), want);
      std::reverse(want.begin(), want.end());
      EXPECT_EQ(walknumbers(f, opgetlast, opgetprev, at), want);
      // Every value finds the oldest record of its group.
      std::vector<int> g = rmtest::shuffledgroups(t);
      for (size_t i = 0; i < values.size(); i++) {
        ASSERT_EQ(f.get(opgetequal, 0, values[i]), 0) << i;
        size_t oldest = 0;
        while (g[oldest] != g[i]) oldest++;
        EXPECT_EQ(static_cast<uint8_t>(f.rec[at]), oldest) << i;
      }
    }
  }
}

TEST(Collate, TypesWithAnOrderAreTheOnesTheEngineIndexes) {
  for (int type = 0; type < 256; type++) {
    bool inrules = false;
    for (int len = 1; len <= 255 && !inrules; len++) inrules = keytypecheck(type, len) != stkeytype;
    EXPECT_EQ(inrules, keytypeok(type) == 1) << type;
  }
}

// Upper-case and lower-case folding tables.
uint8_t toupperbyte(uint8_t b) { return uint8_t(b >= 'a' && b <= 'z' ? b - 32 : b); }
uint8_t tolowerbyte(uint8_t b) { return uint8_t(b >= 'A' && b <= 'Z' ? b + 32 : b); }

// Three string keys: 0 through ACS 0 (ALLCAPS), 1 plain, 2 through ACS 1
// (LOWER), as numbered sequences.
std::string twosequences() {
  const uint16_t numbered = kfdup | kfacs | kfnocase;
  return rmtest::createbuffer(20, 512,
                              {{{1, 1, numbered, ktstring, 0, 0}}, {{2, 1, kfdup, ktstring}},
                               {{3, 1, numbered, ktstring, 0, 1}}},
                              0, rmtest::acsblock("ALLCAPS", toupperbyte) + rmtest::acsblock("LOWER", tolowerbyte));
}

// Fills the file of twosequences() with values whose order differs by table:
// '[' sorts after upper-case letters and before lower-case ones.
void fillsequences(RmFile& f) {
  const char* rows[] = {"aaa", "[[[", "BBB", "ccc", "AAA"};
  char tag = '1';
  for (const char* r : rows) ASSERT_EQ(f.insert(rec(r, tag++)), 0);
}

// The walks of the three keys, joined by '|'.
std::string sequencewalks(RmFile& f) {
  std::string out;
  for (int k = 0; k < 3; k++) out += (k ? "|" : "") + rmtest::walk(f, k, opgetfirst, opgetnext, tagat);
  return out;
}

// ALLCAPS: A A B C [; plain bytes: A B [ a c; LOWER: [ a a b c.
constexpr const char* sequenceorder = "15342|53214|21534";

TEST(Collate, EachKeySortsThroughItsOwnSequenceAndStatReturnsEveryTable) {
  testcommon::TempDir dir;
  RmFile f;
  std::string create = twosequences();
  ASSERT_EQ(f.make(dir.file("acs.dat"), create), 0);
  fillsequences(f);
  EXPECT_EQ(sequencewalks(f), sequenceorder);
  ASSERT_EQ(f.get(opgetequal, 2, "B"), 0);  // through LOWER, "B" is "b"
  EXPECT_EQ(f.rec[tagat], '3');
  std::string st;
  ASSERT_EQ(f.stat(st, 1000), 0);
  ASSERT_EQ(st.size(), 594u);
  EXPECT_EQ(st.substr(64), create.substr(64));
  EXPECT_EQ(st[16 + 32 + 15], 1);  // key 2 names sequence 1
  EXPECT_EQ(f.stat(st, 593), stdatabuf);
  // Reopened, the sequences come from the file.
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(dir.file("acs.dat")), 0);
  EXPECT_EQ(sequencewalks(f), sequenceorder);
}

TEST(Collate, AFileOfTheFirstFormWithItsOneSequenceStillOpens) {
  // A file as the first version of the form kept it: its one ACS in rmfile,
  // no table of numbered sequences. That one ACS is the sequence of every key
  // sorted by one, whatever sequence number its segments were created with.
  for (int acsno : {0, 3}) {
    SCOPED_TRACE("segment sequence number " + std::to_string(acsno));
    testcommon::TempDir dir;
    std::string path = dir.file("v1.dat");
    std::string acs = rmtest::acsblock("ALLCAPS", toupperbyte);
    {
      RmFile f;
      ASSERT_EQ(f.make(path, rmtest::createbuffer(20, 512, {{{1, 1, kfdup | kfacs, ktstring}}}, 0, acs)), 0);
      fillsequences(f);
    }
    rmtest::sqlonfile(path, "UPDATE rmfile SET version = 1, acs = (SELECT block FROM rmacs WHERE n = 0);"
                            " DROP TABLE rmacs; UPDATE rmseg SET acsno = " + std::to_string(acsno) + ";");
    RmFile f;
    ASSERT_EQ(f.open(path), 0);
    EXPECT_EQ(rmtest::walk(f, 0, opgetfirst, opgetnext, tagat), "15342");
    std::string st;
    ASSERT_EQ(f.stat(st, 1000), 0);
    EXPECT_EQ(st.substr(32), acs);
    ASSERT_EQ(f.insert(rec("b", '6')), 0);  // and it can still be written
    EXPECT_EQ(rmtest::walk(f, 0, opgetfirst, opgetnext, tagat), "153642");
  }
}

class Segmented : public ::testing::Test {
 protected:
  // int2 descending, then zstring 6 case-blind, then unsigned 1.
  void SetUp() override {
    std::vector<rmtest::KeyDesc> keys = {{{1, 2, kfdup | kfdesc, ktinteger},
                                          {3, 6, kfdup | kfnocase, ktzstring},
                                          {9, 1, kfdup, ktunsigned}}};
    ASSERT_EQ(f.make(dir.file("seg.dat"), rmtest::createbuffer(reclen, 512, keys)), 0);
    const struct { int n; const char* s; int u; } rows[] = {
        {5, "bob", 1}, {7, "alice", 0}, {5, "Bob", 0}, {5, "ann", 9}, {7, "alice", 2}};
    char tag = '1';
    for (const auto& r : rows) ASSERT_EQ(f.insert(rec(value(r.n, r.s, r.u), tag++)), 0);
  }
  // The key value: the segments' bytes in segment order.
  static std::string value(int n, const char* s, int u) {
    std::string v = rmtest::le(n, 2) + s;
    v.resize(8, '\0');
    return v + rmtest::le(u, 1);
  }
  testcommon::TempDir dir;
  RmFile f;
};

TEST_F(Segmented, SegmentsCompareInOrderEachByItsType) {
  EXPECT_EQ(rmtest::walk(f, 0, opgetfirst, opgetnext, tagat), "25431");
  EXPECT_EQ(rmtest::walk(f, 0, opgetlast, opgetprev, tagat), "13452");
}

TEST_F(Segmented, GetEqualAndGreaterOrEqualUseTheWholeKey) {
  ASSERT_EQ(f.get(opgetequal, 0, value(5, "BOB", 1)), 0);
  EXPECT_EQ(f.rec[tagat], '1');
  EXPECT_EQ(f.key.substr(0, 9), value(5, "bob", 1));  // the stored bytes come back
  EXPECT_EQ(f.get(opgetequal, 0, value(5, "BOB", 2)), stnotfound);
  ASSERT_EQ(f.get(opgetge, 0, value(6, "", 0)), 0);
  EXPECT_EQ(f.rec[tagat], '4');
  ASSERT_EQ(f.get(opgetless, 0, value(7, "alice", 2)), 0);
  EXPECT_EQ(f.rec[tagat], '2');
}

// A key whose segments lie apart and out of order in the record, two of them
// next to each other (the record manager checks and copies the adjacent ones
// as one run): every step of a walk each way, and Get Equal, must give the
// record's own key value in segment order, with the bytes between the
// segments left out.
TEST(SegmentsApart, WalksAndGetEqualGiveEachRecordsOwnKeyValue) {
  testcommon::TempDir dir;
  RmFile f;
  // Segments in key order: string at 6 (3), string at 1 (2), string at 10 (2),
  // string at 12 (2), integer at 3 (2); bytes 5 and 9 belong to no segment.
  std::vector<rmtest::KeyDesc> keys = {{{6, 3, kfdup, ktstring},
                                        {1, 2, kfdup, ktstring},
                                        {10, 2, kfdup, ktstring},
                                        {12, 2, kfdup, ktstring},
                                        {3, 2, kfdup, ktinteger}}};
  ASSERT_EQ(f.make(dir.file("apart.dat"), rmtest::createbuffer(reclen, 512, keys)), 0);
  struct Row { const char *a, *b, *c, *e; int d; char tag; };
  const Row rows[] = {{"bbb", "xx", "cc", "ee", 5, '1'}, {"aaa", "zz", "cc", "ee", 1, '2'},
                      {"bbb", "xx", "cc", "ee", -3, '3'}, {"bbb", "aa", "zz", "ee", 0, '4'},
                      {"bbb", "xx", "cb", "zz", 9, '5'}};
  std::string want[128];  // the key value of each tag
  for (const Row& r : rows) {
    std::string bytes = std::string(r.b) + rmtest::le(r.d, 2) + "-" + r.a + "|" + r.c + r.e;
    ASSERT_EQ(f.insert(rec(bytes, r.tag)), 0);
    want[int(r.tag)] = std::string(r.a) + r.b + r.c + r.e + rmtest::le(r.d, 2);
  }
  auto walkkeys = [&](int first, int next) {
    std::string tags;
    for (int st = f.get(first, 0); st == 0; st = f.get(next, 0)) {
      tags += f.rec[tagat];
      EXPECT_EQ(f.key.substr(0, 11), want[int(f.rec[tagat])]) << "record " << f.rec[tagat];
    }
    return tags;
  };
  EXPECT_EQ(walkkeys(opgetfirst, opgetnext), "24531");
  EXPECT_EQ(walkkeys(opgetlast, opgetprev), "13542");
  ASSERT_EQ(f.get(opgetequal, 0, want[int('5')]), 0);
  EXPECT_EQ(f.rec[tagat], '5');
  EXPECT_EQ(f.key.substr(0, 11), want[int('5')]);
  EXPECT_EQ(f.get(opgetequal, 0, "bbbxxcceezz"), stnotfound);
}

TEST(NullKeys, RecordsWithNullValuesAreLeftOutOfThatIndex) {
  testcommon::TempDir dir;
  RmFile f;
  // Key 0: two segments, null when all are blank; key 1: the same segments,
  // null when any is blank; key 2: not null.
  auto seg = [](uint16_t null, uint16_t more) {
    return rmtest::KeyDesc{{1, 2, uint16_t(kfdup | null | more), ktstring, ' '},
                           {3, 2, uint16_t(kfdup | null | more), ktstring, ' '}};
  };
  std::vector<rmtest::KeyDesc> keys = {seg(kfnullall, 0), seg(kfnullany, 0),
                                       {{1, 4, kfdup, ktstring}}};
  ASSERT_EQ(f.make(dir.file("null.dat"), rmtest::createbuffer(reclen, 512, keys)), 0);
  ASSERT_EQ(f.insert(rec("    ", 'A')), 0);  // all blank
  ASSERT_EQ(f.insert(rec("ab  ", 'B')), 0);  // one segment blank
  ASSERT_EQ(f.insert(rec("abcd", 'C')), 0);
  EXPECT_EQ(rmtest::walk(f, 0, opgetfirst, opgetnext, tagat), "BC");
  EXPECT_EQ(rmtest::walk(f, 1, opgetfirst, opgetnext, tagat), "C");
  EXPECT_EQ(rmtest::walk(f, 2, opgetfirst, opgetnext, tagat), "ABC");
  EXPECT_EQ(f.get(opgetequal, 0, "    "), stnotfound);
  EXPECT_EQ(f.get(opgetequal, 1, "ab  "), stnotfound);
}

TEST(UniqueKeys, ASecondEqualValueIsRefusedAndNothingIsStored) {
  testcommon::TempDir dir;
  RmFile f;
  std::vector<rmtest::KeyDesc> keys = {{{1, 4, kfdup, ktstring}}, {{5, 2, 0, ktinteger}}};
  ASSERT_EQ(f.make(dir.file("u.dat"), rmtest::createbuffer(reclen, 512, keys)), 0);
  ASSERT_EQ(f.insert(rec("aaaa" + rmtest::le(1, 2), 'A')), 0);
  EXPECT_EQ(f.insert(rec("bbbb" + rmtest::le(1, 2), 'B')), stdupkey);
  EXPECT_EQ(rmtest::walk(f, 0, opgetfirst, opgetnext, tagat), "A");
  std::string st;
  ASSERT_EQ(f.stat(st), 0);
  EXPECT_EQ(static_cast<uint8_t>(st[6]), 1);  // one record
}

}  // namespace
