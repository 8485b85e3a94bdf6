// Index order by key type, direction and case rule; segmented keys of mixed
// types; null keys; an alternate collating sequence.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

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
