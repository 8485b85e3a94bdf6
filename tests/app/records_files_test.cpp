// The record files as the builder writes them: key layouts read back through
// the record manager, and a failed build that leaves no records behind.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"
#include "tools/pqdata/pqdata.h"
#include "recmgr/codes.h"

namespace {

// An open record file for reading back what was written.
class Reader {
 public:
  // A failed open is only a non-fatal failure, because gtest's fatal assertions cannot be used in
  // a constructor; the test then goes on with the block as it is. The key length counts the
  // terminating zero of the path.
  explicit Reader(const std::string& path) {
    std::string key = path;
    EXPECT_EQ(recmgr::call(recmgr::opopen, pos, nullptr, nullptr, key.data(), int(key.size() + 1), -2), 0);
  }
  ~Reader() { recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0); }
  // One get operation; the status, the record in rec.
  int get(int op, int keynum, const void* key, size_t keylen) {
    // Clearing the whole buffer pads a short key with zeros and gives calls without a key a zeroed
    // one. keylen must not exceed the 255 bytes of keybuf.
    std::memset(keybuf, 0, sizeof keybuf);
    if (key) std::memcpy(keybuf, key, keylen);
    // The length is passed by address, so it is set back to the full buffer size before each call.
    uint16_t len = sizeof rec;
    return recmgr::call(op, pos, rec, &len, keybuf, sizeof keybuf, keynum);
  }
  uint8_t rec[4096] = {};

 private:
  uint8_t pos[recmgr::posblocksize] = {};
  uint8_t keybuf[255] = {};
};

TEST(RecordsFiles, DuplicateKeysWhereTheReportsWalkThem) {
  testcommon::TempDir dir;
  pqdata::DataSet d;
  d.completions = {{"Bob", "P1"}, {"Ann", "P2"}, {"Bob", "P3"}};
  d.answers = {{"P1", "Bob", 0, "x"}, {"P1", "Ann", 0, "y"}, {"P2", "Bob", 1, "z"}};
  pqdata::build(dir.path(), d);

  Reader comp(pqdata::filepath(dir.path(), "qorpnqs2.dat"));
  char uid[30] = "Bob";
  ASSERT_EQ(comp.get(5, 1, uid, sizeof uid), 0);  // key 1: User-ID, duplicates
  EXPECT_STREQ(reinterpret_cast<char*>(comp.rec + 30), "P1");
  ASSERT_EQ(comp.get(6, 1, nullptr, 0), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(comp.rec + 30), "P3");

  Reader ans(pqdata::filepath(dir.path(), "qorpnqa2.dat"));
  ASSERT_EQ(ans.get(12, 2, nullptr, 0), 0);  // key 2: User-ID order
  EXPECT_STREQ(reinterpret_cast<char*>(ans.rec + 28), "Ann");
  char ann[30] = "Ann";
  // Operation 8 goes to the first key above "Ann". That is "Bob", which has two answers, and the
  // one inserted first (P1) comes before P2.
  ASSERT_EQ(ans.get(8, 2, ann, sizeof ann), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(ans.rec + 28), "Bob");
  EXPECT_STREQ(reinterpret_cast<char*>(ans.rec + 2), "P1");

  // The 58 bytes are 26 of name, 30 of User-ID and a 16-bit number, low byte first, so number 1 is
  // a 1 at offset 56.
  uint8_t key0[58] = {};
  std::memcpy(key0, "P2", 2);
  std::memcpy(key0 + 26, "Bob", 3);
  key0[56] = 1;
  ASSERT_EQ(ans.get(5, 0, key0, sizeof key0), 0);  // key 0: name, User-ID, number
  EXPECT_STREQ(reinterpret_cast<char*>(ans.rec + 58), "z");
}

TEST(RecordsFiles, QuestionKeyOrdersByNumber) {
  testcommon::TempDir dir;
  pqdata::DataSet d;
  for (int16_t n : {300, 2, 0, 1}) d.questions.push_back({"P", n, 1, {}, "q"});
  pqdata::build(dir.path(), d);
  Reader q(pqdata::filepath(dir.path(), "qorpnqq2.dat"));
  int16_t seen[4] = {};
  ASSERT_EQ(q.get(12, 0, nullptr, 0), 0);
  // The number is copied out before the next get overwrites rec. Three steps succeed and the
  // fourth, past 300, gives status 9.
  for (int i = 0; i < 4; i++) {
    std::memcpy(&seen[i], q.rec, 2);
    EXPECT_EQ(q.get(6, 0, nullptr, 0), i < 3 ? 0 : 9);
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 1);
  EXPECT_EQ(seen[2], 2);
  EXPECT_EQ(seen[3], 300);
}

// The third definition repeats the name "SAME" and makes the build throw. The file can still be
// opened, but its first get returns 9, so the two definitions ahead of the duplicate are gone too.
TEST(RecordsFiles, FailedInsertLeavesTheFileEmpty) {
  testcommon::TempDir dir;
  pqdata::DataSet d;
  d.definitions = {{"SAME", 1, false}, {"OTHER", 1, false}, {"SAME", 2, false}};
  EXPECT_THROW(pqdata::build(dir.path(), d), std::runtime_error);
  Reader def(pqdata::filepath(dir.path(), "qorpnqp2.dat"));
  EXPECT_EQ(def.get(12, 0, nullptr, 0), 9);
}

}  // namespace
