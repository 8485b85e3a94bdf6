// Keyed Get operations on a key with duplicates and on a unique integer key,
// their key-only forms, and walking the index both ways.
#include <gtest/gtest.h>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

// The tag sits just past the 10-byte name and the 4-byte id. It differs in each row of SetUp, so
// one byte tells which record a call returned.
constexpr int tagat = 14;

// name (key 0, duplicates), id (key 1, unique integer), tag.
std::string person(const std::string& name, int id, char tag) {
  // The buffer starts as 32 zero bytes, and each replace swaps in as many bytes as it removes, so
  // the length stays 32. A name longer than 10 bytes would be partly overwritten by the id.
  std::string r(32, '\0');
  r.replace(0, name.size(), name);
  r.replace(10, 4, rmtest::le(id, 4));
  r[tagat] = tag;
  return r;
}

// Pads to the full width of key 0. s must not exceed 10 bytes, since the unsigned subtraction
// would wrap to a huge count.
std::string name10(const std::string& s) { return s + std::string(10 - s.size(), '\0'); }

class Gets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Key positions count from 1, so the id at offset 10 is declared at position 11.
    std::string buf = rmtest::createbuffer(
        32, 512, {{{1, 10, kfdup | kfmod, ktstring}}, {{11, 4, kfmod, ktinteger}}});
    ASSERT_EQ(f.make(dir.file("people.dat"), buf), 0);
    // Insertion order differs from both key orders, so a wrong path shows up in the tags. By name
    // the rows run B, A, C, E, D; by id they run E, B, C, A, D.
    const struct { const char* name; int id; char tag; } rows[] = {
        {"bob", 30, 'A'}, {"alice", 10, 'B'}, {"bob", 20, 'C'}, {"carol", 40, 'D'}, {"bob", 5, 'E'}};
    for (const auto& r : rows) ASSERT_EQ(f.insert(person(r.name, r.id, r.tag)), 0);
  }
  testcommon::TempDir dir;
  // Declared after dir so that it is destroyed first, closing the file while dir still exists.
  RmFile f;
};

// One lookup and its expected outcome. The tag is compared only when status is 0.
struct GetCase {
  int op;
  int key;
  std::string value;
  int status;
  char tag;
};

TEST_F(Gets, EachGetFindsTheRecordTheCollationNames) {
  // Status 4 means no equal key, 9 that no key lies in the requested direction. For example, "b"
  // sorts between alice and bob, so less-or-equal finds alice, tag B.
  const GetCase cases[] = {
      {opgetequal, 0, name10("bob"), 0, 'A'},      // oldest of the duplicates
      {opgetequal, 0, name10("bo"), 4, 0},
      {opgetgreater, 0, name10("alice"), 0, 'A'},  // first of the next group
      {opgetgreater, 0, name10("bob"), 0, 'D'},
      {opgetgreater, 0, name10("carol"), 9, 0},
      {opgetge, 0, name10("bob"), 0, 'A'},
      {opgetge, 0, name10("bobby"), 0, 'D'},
      {opgetless, 0, name10("bob"), 0, 'B'},
      {opgetless, 0, name10("carol"), 0, 'E'},     // last of the group below
      {opgetless, 0, name10("alice"), 9, 0},
      {opgetle, 0, name10("bob"), 0, 'E'},
      {opgetle, 0, name10("b"), 0, 'B'},
      {opgetfirst, 0, "", 0, 'B'},
      {opgetlast, 0, "", 0, 'D'},
      {opgetequal, 1, rmtest::le(20, 4), 0, 'C'},
      {opgetequal, 1, rmtest::le(21, 4), 4, 0},
      {opgetgreater, 1, rmtest::le(20, 4), 0, 'A'},
      {opgetge, 1, rmtest::le(21, 4), 0, 'A'},
      {opgetless, 1, rmtest::le(20, 4), 0, 'B'},
      {opgetle, 1, rmtest::le(19, 4), 0, 'B'},
      {opgetle, 1, rmtest::le(4, 4), 9, 0},
      {opgetfirst, 1, "", 0, 'E'},
      {opgetlast, 1, "", 0, 'D'},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " key " << c.key);
    ASSERT_EQ(f.get(c.op, c.key, c.value), c.status);
    if (c.status) continue;
    EXPECT_EQ(f.rec[tagat], c.tag);
    EXPECT_EQ(f.datalen, 32);
    // The key buffer holds the found record's key value.
    std::string want = c.key == 0 ? f.rec.substr(0, 10) : f.rec.substr(10, 4);
    // The key buffer is 255 bytes long, so only its leading bytes are compared.
    EXPECT_EQ(f.key.substr(0, want.size()), want);
  }
}

TEST_F(Gets, NextAndPreviousWalkEachKeyDuplicatesInInsertionOrder) {
  // Each backward walk is the exact mirror of the forward one, so the bobs come back newest first:
  // E, C, A.
  const struct { int key; int first; int next; const char* tags; } walks[] = {
      {0, opgetfirst, opgetnext, "BACED"},
      {0, opgetlast, opgetprev, "DECAB"},
      {1, opgetfirst, opgetnext, "EBCAD"},
      {1, opgetlast, opgetprev, "DACBE"},
  };
  for (const auto& w : walks) {
    int end = 0;
    EXPECT_EQ(rmtest::walk(f, w.key, w.first, w.next, tagat, &end), w.tags);
    EXPECT_EQ(end, 9);
  }
  // Get Equal lands on A, the oldest bob, so the steps that follow yield C and E, then D from
  // carol.
  ASSERT_EQ(f.get(opgetequal, 0, name10("bob")), 0);
  std::string seen;
  while (f.get(opgetnext, 0) == 0) seen += f.rec[tagat];
  EXPECT_EQ(seen, "CED");
}

TEST_F(Gets, NextOnAnotherKeyOrWithoutPositionIsRefused) {
  // Reopening gives a handle on which no Get has run yet, whatever position the inserts in SetUp
  // left.
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(dir.file("people.dat")), 0);
  EXPECT_EQ(f.get(opgetnext, 0), stbadpos);
  ASSERT_EQ(f.get(opgetfirst, 0), 0);
  // The position was set through key 0, so stepping along key 1 is refused.
  EXPECT_EQ(f.get(opgetnext, 1), stdiffkeynum);
  EXPECT_EQ(f.get(opgetprev, 1), stdiffkeynum);
  EXPECT_EQ(f.get(opgetfirst, 2), stbadkeynum);
  EXPECT_EQ(f.get(opgetfirst, -1), stbadkeynum);
}

TEST_F(Gets, KeyOnlyFormsPositionWithoutReadingTheRecord) {
  const GetCase cases[] = {
      {opgetequal, 0, name10("bob"), 0, 'A'},
      {opgetfirst, 0, "", 0, 'B'},
      {opgetlast, 1, "", 0, 'D'},
      {opgetless, 0, name10("carol"), 0, 'E'},
      {opgetge, 1, rmtest::le(6, 4), 0, 'B'},
      {opgetequal, 0, name10("dave"), 4, 0},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op);
    ASSERT_EQ(f.get(c.op + keyonlybias, c.key, c.value), c.status);
    if (c.status) continue;
    // get() fills rec with 0x5A before the call. This check must precede direct(), which refills
    // rec.
    EXPECT_EQ(f.rec, std::string(32, '\x5A'));  // data buffer untouched
    uint32_t p = 0;
    // With no record returned, the tag is checked by taking the position and fetching the record
    // there.
    ASSERT_EQ(f.position(&p), 0);
    ASSERT_EQ(f.direct(p, c.key), 0);
    EXPECT_EQ(f.rec[tagat], c.tag);
  }
}

TEST_F(Gets, KeyOnlyNextAndPreviousSkipTheDuplicatesOfTheCurrentValue) {
  ASSERT_EQ(f.get(opgetequal + keyonlybias, 0, name10("bob")), 0);
  // Moves from bob straight to carol, passing over C and E. The checks use the key because no
  // record is read.
  ASSERT_EQ(f.get(opgetnext + keyonlybias, 0), 0);
  EXPECT_EQ(f.key.substr(0, 10), name10("carol"));
  ASSERT_EQ(f.get(opgetprev + keyonlybias, 0), 0);
  EXPECT_EQ(f.key.substr(0, 10), name10("bob"));
  ASSERT_EQ(f.get(opgetprev + keyonlybias, 0), 0);
  EXPECT_EQ(f.key.substr(0, 10), name10("alice"));
  EXPECT_EQ(f.get(opgetprev + keyonlybias, 0), steof);
}

TEST_F(Gets, KeyOnlyPositionThenDataNextReadsTheFollowingRecord) {
  ASSERT_EQ(f.get(opgetfirst + keyonlybias, 0), 0);
  // Continues from alice, set by the key-only Get, to the oldest bob.
  ASSERT_EQ(f.get(opgetnext, 0), 0);
  EXPECT_EQ(f.rec[tagat], 'A');
}

TEST_F(Gets, UpdateOrDeleteAfterKeyOnlyIsInvalidPositioning) {
  ASSERT_EQ(f.get(opgetfirst + keyonlybias, 0), 0);
  EXPECT_EQ(f.update(person("alice", 11, 'B')), stbadpos);
  EXPECT_EQ(f.remove(0), 8);
}

TEST_F(Gets, LockBiasesAreAcceptedOnGetsAndSteps) {
  for (int bias : {100, 200, 300, 400}) {
    ASSERT_EQ(f.get(opgetequal + bias, 0, name10("carol")), 0);
    EXPECT_EQ(f.rec[tagat], 'D');
    ASSERT_EQ(f.get(opgetfirst + keyonlybias + bias, 1), 0);
    EXPECT_EQ(f.key.substr(0, 4), rmtest::le(5, 4));
    // Steps follow no key: the first record is A, the first inserted, though B leads by name and E
    // by id.
    ASSERT_EQ(f.step(opstepfirst + bias), 0);
    EXPECT_EQ(f.rec[tagat], 'A');
  }
  // A lock bias on an operation that takes none is an invalid operation.
  EXPECT_EQ(f.raw(opdelete + 100, nullptr, nullptr, nullptr, 0, 0), stbadop);
  EXPECT_EQ(f.raw(opinsert + 200, nullptr, nullptr, nullptr, 0, 0), stbadop);
}

TEST_F(Gets, ShortDataBufferIsFilledAndCountsAsPositioned) {
  // Twelve bytes hold the name and the first two bytes of the id, but not the tag at offset 14.
  f.bufsize = 12;
  ASSERT_EQ(f.get(opgetequal, 1, rmtest::le(20, 4)), stdatabuf);
  EXPECT_EQ(f.datalen, 12);
  EXPECT_EQ(f.rec, person("bob", 20, 'C').substr(0, 12));
  // Restored before the next Get so that rec reaches the tag. Moving from id 20 to id 30, tag A,
  // shows that the short read set the position.
  f.bufsize = 32;
  ASSERT_EQ(f.get(opgetnext, 1), 0);
  EXPECT_EQ(f.rec[tagat], 'A');
}

}  // namespace
