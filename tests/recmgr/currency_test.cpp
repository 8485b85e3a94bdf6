// Currency after Insert, Update, Delete, Get Direct and the Step operations.
#include <gtest/gtest.h>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

// The tag is the last byte of the 16-byte record and belongs to neither key, so a test can tell
// which record came back even when names are equal.
constexpr int tagat = 15;

// name (key 0, duplicates, modifiable), number (key 1, unique, not modifiable), tag.
std::string row(const std::string& name, int n, char tag) {
  // Bytes 0 to 7 hold the name and 8 to 9 the number, padded with zeros. Segment positions in the
  // create buffer count from 1, so {9, 2} is bytes 8 and 9 here.
  std::string r(16, '\0');
  r.replace(0, name.size(), name);
  r.replace(8, 2, rmtest::le(n, 2));
  r[tagat] = tag;
  return r;
}

// Pads to the full key length of 8. A longer name would make the unsigned count wrap and the
// string constructor throw.
std::string name8(const std::string& s) { return s + std::string(8 - s.size(), '\0'); }

class Currency : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<rmtest::KeyDesc> keys = {{{1, 8, kfdup | kfmod, ktstring}},
                                         {{9, 2, 0, ktinteger}}};
    path = dir.file("cur.dat");
    ASSERT_EQ(f.make(path, rmtest::createbuffer(16, 512, keys)), 0);
  }
  // Inserts rows named by one letter each: name, number, tag.
  void fill() {
    // Key 0 then runs D A B C (equal names stay in insertion order), while key 1 and the physical
    // order run A B C D. The expected tags below follow from this.
    ASSERT_EQ(f.insert(row("bob", 1, 'A')), 0);
    ASSERT_EQ(f.insert(row("bob", 2, 'B')), 0);
    ASSERT_EQ(f.insert(row("carol", 3, 'C')), 0);
    ASSERT_EQ(f.insert(row("alice", 4, 'D')), 0);
  }
  std::string tags(int k) { return rmtest::walk(f, k, opgetfirst, opgetnext, tagat); }
  testcommon::TempDir dir;
  std::string path;
  RmFile f;
};

TEST_F(Currency, InsertMakesTheNewRecordCurrentOnTheKeyGiven) {
  fill();
  // E joins the bob group behind A and B, so the next record on key 0 is C.
  ASSERT_EQ(f.insert(row("bob", 9, 'E'), 0), 0);
  EXPECT_EQ(f.key.substr(0, 8), name8("bob"));
  ASSERT_EQ(f.get(opgetnext, 0), 0);
  EXPECT_EQ(f.rec[tagat], 'C');
  // Number 0 sorts before A's 1. The refused Get Next on key 0 must not lose the place on key 1,
  // which the call after it uses.
  ASSERT_EQ(f.insert(row("zed", 0, 'F'), 1), 0);
  EXPECT_EQ(f.key.substr(0, 2), rmtest::le(0, 2));
  EXPECT_EQ(f.get(opgetnext, 0), stdiffkeynum);
  ASSERT_EQ(f.get(opgetnext, 1), 0);
  EXPECT_EQ(f.rec[tagat], 'A');
}

TEST_F(Currency, UpdateThatChangesTheKeyMovesToTheEndOfItsNewGroup) {
  fill();
  ASSERT_EQ(f.get(opgetequal, 0, name8("carol")), 0);
  // The entry leaves carol and goes behind A and B. No name sorts above bob now, so C has no
  // successor.
  ASSERT_EQ(f.update(row("bob", 3, 'C')), 0);
  EXPECT_EQ(f.get(opgetnext, 0), steof);  // C is now the last record of key 0
  EXPECT_EQ(tags(0), "DABC");
  // An update that leaves the key alone keeps the record's place.
  ASSERT_EQ(f.get(opgetequal, 0, name8("bob")), 0);
  std::string changed = f.rec;
  // Byte 12 lies outside both keys. Get Equal found A, the oldest bob; entering it anew would give
  // DBCA.
  changed[12] = 'x';
  ASSERT_EQ(f.update(changed), 0);
  EXPECT_EQ(tags(0), "DABC");
}

TEST_F(Currency, UpdateRefusalsLeaveTheRecordAsItWas) {
  fill();
  ASSERT_EQ(f.get(opgetequal, 1, rmtest::le(2, 2)), 0);
  // The number goes from 2 to 7, which changes key 1. The next call keeps it at 2, so only the key
  // number can be at fault.
  EXPECT_EQ(f.update(row("bob", 7, 'B'), 1), stmodkey);  // key 1 is not modifiable
  EXPECT_EQ(f.update(row("bob", 2, 'B'), 0), stdiffkeynum);   // positioned on key 1
  std::vector<rmtest::KeyDesc> keys = {{{1, 8, kfmod, ktstring}}};
  RmFile g;
  ASSERT_EQ(g.make(dir.file("u.dat"), rmtest::createbuffer(16, 512, keys)), 0);
  ASSERT_EQ(g.insert(row("x", 0, '1')), 0);
  ASSERT_EQ(g.insert(row("y", 0, '2')), 0);
  // The insert of y left it current, and its new name x is already taken in a unique key.
  EXPECT_EQ(g.update(row("x", 0, '2')), stdupkey);
  ASSERT_EQ(g.get(opgetlast, 0), 0);
  EXPECT_EQ(g.rec, row("y", 0, '2'));
  EXPECT_EQ(rmtest::walk(g, 0, opgetfirst, opgetnext, tagat), "12");
}

TEST_F(Currency, DeleteKeepsTheNextAndPreviousRecords) {
  fill();
  ASSERT_EQ(f.get(opgetequal, 0, name8("bob")), 0);
  // Deleting A leaves no current record, hence the two 8s, but its place on the key path remains:
  // next is B, and after B is deleted previous is D.
  ASSERT_EQ(f.remove(0), 0);
  uint32_t p = 0;
  EXPECT_EQ(f.position(&p), 8);
  EXPECT_EQ(f.remove(0), 8);
  ASSERT_EQ(f.get(opgetnext, 0), 0);
  EXPECT_EQ(f.rec[tagat], 'B');
  ASSERT_EQ(f.remove(0), 0);
  ASSERT_EQ(f.get(opgetprev, 0), 0);
  EXPECT_EQ(f.rec[tagat], 'D');
  EXPECT_EQ(tags(0), "DC");
  EXPECT_EQ(tags(1), "CD");
}

TEST_F(Currency, UpdateOrDeleteNeedACurrentRecordOnTheSameKey) {
  fill();
  // Reopening drops the position that the last insert left.
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(path), 0);
  EXPECT_EQ(f.update(row("bob", 1, 'A')), stbadpos);
  EXPECT_EQ(f.remove(0), 8);
  uint32_t p = 0;
  EXPECT_EQ(f.position(&p), 8);
  ASSERT_EQ(f.get(opgetfirst, 1), 0);
  // The position is on key 1, so key 0 is refused. The record stays current and can then be
  // deleted through key 1.
  EXPECT_EQ(f.remove(0), 7);
  EXPECT_EQ(f.remove(1), 0);
}

TEST_F(Currency, GetDirectMakesTheRecordCurrentOnTheKeyGiven) {
  fill();
  ASSERT_EQ(f.get(opgetequal, 1, rmtest::le(1, 2)), 0);  // A
  uint32_t a = 0;
  ASSERT_EQ(f.position(&a), 0);
  // Moves away to D, so that Get Direct has to bring A back by its position.
  ASSERT_EQ(f.get(opgetlast, 1), 0);
  ASSERT_EQ(f.direct(a, 0), 0);
  EXPECT_EQ(f.rec[tagat], 'A');
  EXPECT_EQ(f.key.substr(0, 8), name8("bob"));
  EXPECT_EQ(f.get(opgetnext, 1), stdiffkeynum);
  ASSERT_EQ(f.get(opgetnext, 0), 0);
  EXPECT_EQ(f.rec[tagat], 'B');
  ASSERT_EQ(f.direct(a, 0), 0);
  ASSERT_EQ(f.get(opgetprev, 0), 0);
  EXPECT_EQ(f.rec[tagat], 'D');
  // No record has this position, and the file has no key 5.
  EXPECT_EQ(f.direct(0x7FFF0000u, 0), 43);
  EXPECT_EQ(f.direct(a, 5), 6);
}

TEST_F(Currency, StepsGoInPhysicalOrderApartFromLogicalCurrency) {
  fill();
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(path), 0);
  // A fresh handle has no physical place: Step Previous finds the end, and Step Next then starts
  // at the first record.
  EXPECT_EQ(f.step(opstepprev), steof);
  std::string seen;
  for (int st = f.step(opstepnext); st == 0; st = f.step(opstepnext)) seen += f.rec[tagat];
  EXPECT_EQ(seen, "ABCD");
  seen.clear();
  for (int st = f.step(opsteplast); st == 0; st = f.step(opstepprev)) seen += f.rec[tagat];
  EXPECT_EQ(seen, "DCBA");
  ASSERT_EQ(f.step(opstepfirst), 0);
  EXPECT_EQ(f.get(opgetnext, 0), stbadpos);  // a Step gives no place on a key path
  // Gets leave the physical place alone.
  ASSERT_EQ(f.get(opgetequal, 0, name8("carol")), 0);
  // The physical place is still A from Step First, so B follows. Had Get Equal moved it to C, this
  // would return D.
  ASSERT_EQ(f.step(opstepnext), 0);
  EXPECT_EQ(f.rec[tagat], 'B');
  // Delete after a Step: the next Step returns the record physically after it.
  ASSERT_EQ(f.remove(0), 0);
  ASSERT_EQ(f.step(opstepnext), 0);
  EXPECT_EQ(f.rec[tagat], 'C');
}

TEST_F(Currency, GetPositionNamesTheCurrentRecordAfterEachKindOfPositioning) {
  fill();
  uint32_t byinsert = 0, byget = 0, bykey = 0, bystep = 0;
  // E has the highest number and is physically last, so an insert, a Get on either key and Step
  // Last can all reach it.
  ASSERT_EQ(f.insert(row("dan", 5, 'E')), 0);
  ASSERT_EQ(f.position(&byinsert), 0);
  ASSERT_EQ(f.get(opgetequal, 0, name8("dan")), 0);
  ASSERT_EQ(f.position(&byget), 0);
  // The bias asks for the key without the record, yet the call still sets the position.
  ASSERT_EQ(f.get(opgetequal + keyonlybias, 1, rmtest::le(5, 2)), 0);
  ASSERT_EQ(f.position(&bykey), 0);
  ASSERT_EQ(f.step(opsteplast), 0);
  ASSERT_EQ(f.position(&bystep), 0);
  EXPECT_EQ(byinsert, byget);
  EXPECT_EQ(byinsert, bykey);
  EXPECT_EQ(byinsert, bystep);
  ASSERT_EQ(f.get(opgetfirst, 0), 0);
  uint32_t first = 0;
  ASSERT_EQ(f.position(&first), 0);
  EXPECT_NE(first, byinsert);
}

TEST(Autoincrement, ZeroOnInsertTakesTheNextHighestValue) {
  testcommon::TempDir dir;
  RmFile f;
  std::vector<rmtest::KeyDesc> keys = {{{1, 4, 0, ktautoinc}}};
  ASSERT_EQ(f.make(dir.file("a.dat"), rmtest::createbuffer(8, 512, keys)), 0);
  std::string r = rmtest::le(0, 4) + "row1";
  // With no records yet, zero becomes 1, and the assigned value comes back in both the record and
  // the key buffer.
  ASSERT_EQ(f.insert(r), 0);
  EXPECT_EQ(f.rec.substr(0, 4), rmtest::le(1, 4));
  EXPECT_EQ(f.key.substr(0, 4), rmtest::le(1, 4));
  // A value other than zero is stored as given. It raises the highest value to 41, so the next
  // zero becomes 42.
  ASSERT_EQ(f.insert(rmtest::le(41, 4) + "row2"), 0);
  ASSERT_EQ(f.insert(rmtest::le(0, 4) + "row3"), 0);
  EXPECT_EQ(f.rec.substr(0, 4), rmtest::le(42, 4));
  ASSERT_EQ(f.get(opgetequal, 0, rmtest::le(42, 4)), 0);
  EXPECT_EQ(f.rec.substr(4, 4), "row3");
}

}  // namespace
