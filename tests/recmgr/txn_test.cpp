// Transactions: End keeps the writes of all files, Abort undoes them.
#include <gtest/gtest.h>

#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"
#include "tests/recmgr/sqlfile.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

std::string row(const std::string& name, char tag) {
  std::string r(12, '\0');
  r.replace(0, name.size(), name);
  r[11] = tag;
  return r;
}

int txn(int op) { return recmgr::call(op, nullptr, nullptr, nullptr, nullptr, 0, 0); }

class Txn : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string buf = rmtest::createbuffer(12, 512, {{{1, 8, kfdup | kfmod, ktstring}}});
    ASSERT_EQ(a.make(dir.file("a.dat"), buf), 0);
    ASSERT_EQ(b.make(dir.file("b.dat"), buf), 0);
    ASSERT_EQ(a.insert(row("one", '1')), 0);
    ASSERT_EQ(a.insert(row("two", '2')), 0);
    ASSERT_EQ(b.insert(row("uno", 'u')), 0);
  }
  // The record count Stat gives.
  static uint32_t records(RmFile& f) {
    std::string st;
    EXPECT_EQ(f.stat(st), 0);
    const auto* p = reinterpret_cast<const uint8_t*>(st.data());
    return st.size() < 10 ? 0 : p[6] | p[7] << 8 | p[8] << 16 | uint32_t(p[9]) << 24;
  }
  // Every record of a file in key order, and its Stat result.
  static std::string content(RmFile& f) {
    std::string all, st;
    for (int s = f.get(opgetfirst, 0); s == 0; s = f.get(opgetnext, 0)) all += f.rec;
    EXPECT_EQ(f.stat(st), 0);
    return all + st;
  }
  // Writes to both files: an insert, an update and a delete.
  void writeboth() {
    ASSERT_EQ(a.insert(row("three", '3')), 0);
    ASSERT_EQ(a.get(opgetequal, 0, "one"), 0);
    ASSERT_EQ(a.update(row("eins", '1')), 0);
    ASSERT_EQ(b.get(opgetfirst, 0), 0);
    ASSERT_EQ(b.remove(0), 0);
  }
  testcommon::TempDir dir;
  RmFile a, b;
};

TEST_F(Txn, AbortRestoresEveryFileWritten) {
  std::string before_a = content(a), before_b = content(b);
  std::string bytes_a = testcommon::readfile(dir.file("a.dat"));
  ASSERT_EQ(txn(opbegin), 0);
  writeboth();
  ASSERT_EQ(txn(opabort), 0);
  EXPECT_EQ(content(a), before_a);
  EXPECT_EQ(content(b), before_b);
  EXPECT_EQ(testcommon::readfile(dir.file("a.dat")), bytes_a);
}

TEST_F(Txn, EndKeepsTheWritesAndTheyAreSeenAfterReopening) {
  ASSERT_EQ(txn(opbegin + concurrentbias), 0);
  writeboth();
  ASSERT_EQ(txn(opend), 0);
  ASSERT_EQ(a.close(), 0);
  ASSERT_EQ(a.open(dir.file("a.dat")), 0);
  EXPECT_EQ(rmtest::walk(a, 0, opgetfirst, opgetnext, 11), "132");
  EXPECT_EQ(rmtest::walk(b, 0, opgetfirst, opgetnext, 11), "");
}

TEST_F(Txn, AFailedWriteInsideATransactionUndoesOnlyItself) {
  std::vector<rmtest::KeyDesc> keys = {{{1, 8, kfmod, ktstring}}};
  RmFile u;
  ASSERT_EQ(u.make(dir.file("u.dat"), rmtest::createbuffer(12, 512, keys)), 0);
  ASSERT_EQ(txn(opbegin), 0);
  ASSERT_EQ(u.insert(row("x", '1')), 0);
  EXPECT_EQ(u.insert(row("x", '2')), stdupkey);
  ASSERT_EQ(u.insert(row("y", '3')), 0);
  ASSERT_EQ(txn(opend), 0);
  EXPECT_EQ(rmtest::walk(u, 0, opgetfirst, opgetnext, 11), "13");
}

// An insert that fails after part of it is written (its second key's entry
// refused below the engine) is undone whole inside a transaction: neither its
// record nor its first key's entry stays, and the transaction goes on.
TEST_F(Txn, AnInsertThatFailsPartWayIsUndoneWhole) {
  std::vector<rmtest::KeyDesc> keys = {{{1, 4, kfmod, ktstring}}, {{5, 4, kfmod | kfdup, ktstring}}};
  RmFile u;
  ASSERT_EQ(u.make(dir.file("u.dat"), rmtest::createbuffer(12, 512, keys)), 0);
  ASSERT_EQ(u.close(), 0);
  rmtest::sqlonfile(dir.file("u.dat"),
                    "CREATE TRIGGER refuse BEFORE INSERT ON rmidx WHEN NEW.k = 1 AND NEW.sk = x'42414421' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  ASSERT_EQ(u.open(dir.file("u.dat")), 0);
  ASSERT_EQ(txn(opbegin), 0);
  ASSERT_EQ(u.insert(row("aaaaok..", '1')), 0);
  EXPECT_NE(u.insert(row("bbbbBAD!", '2')), 0);
  ASSERT_EQ(u.insert(row("ccccok..", '3')), 0);
  ASSERT_EQ(txn(opend), 0);
  EXPECT_EQ(rmtest::walk(u, 0, opgetfirst, opgetnext, 11), "13");
  EXPECT_EQ(rmtest::walk(u, 1, opgetfirst, opgetnext, 11), "13");
  int n = 0;
  for (int st = u.step(opstepfirst); st == 0; st = u.step(opstepnext)) n++;
  EXPECT_EQ(n, 2);
}

// Writes without a savepoint each (a load that aborts on any failure):
// Abort still undoes them all and End keeps them all.
TEST_F(Txn, BulkWritesAreUndoneByAbortAndKeptByEnd) {
  struct Restore {
    int was = recmgr::bulkwrites(1);
    ~Restore() { recmgr::bulkwrites(was); }
  } bulk;
  EXPECT_EQ(bulk.was, 0);  // off unless asked
  std::string before_a = content(a), before_b = content(b);
  std::string bytes_a = testcommon::readfile(dir.file("a.dat"));
  ASSERT_EQ(txn(opbegin), 0);
  writeboth();
  EXPECT_EQ(a.insert(row("three", '4')), 0);  // duplicates allowed: both kept
  ASSERT_EQ(txn(opabort), 0);
  EXPECT_EQ(content(a), before_a);
  EXPECT_EQ(content(b), before_b);
  EXPECT_EQ(testcommon::readfile(dir.file("a.dat")), bytes_a);
  ASSERT_EQ(txn(opbegin), 0);
  writeboth();
  EXPECT_EQ(records(a), 3u);  // the counts of the writes so far, before End
  EXPECT_EQ(records(b), 0u);
  ASSERT_EQ(txn(opend), 0);
  ASSERT_EQ(a.close(), 0);
  ASSERT_EQ(a.open(dir.file("a.dat")), 0);
  EXPECT_EQ(rmtest::walk(a, 0, opgetfirst, opgetnext, 11), "132");
  EXPECT_EQ(rmtest::walk(b, 0, opgetfirst, opgetnext, 11), "");
  EXPECT_EQ(records(a), 3u);  // written at End
  EXPECT_EQ(records(b), 0u);
  ASSERT_EQ(a.insert(row("four", '4')), 0);  // after End: a write of its own
  EXPECT_EQ(records(a), 4u);
  EXPECT_EQ(recmgr::bulkwrites(1), 1);
}

TEST_F(Txn, StatusesOfMisplacedTransactionCalls) {
  EXPECT_EQ(txn(opend), 39);
  EXPECT_EQ(txn(opabort), 39);
  ASSERT_EQ(txn(opbegin), 0);
  EXPECT_EQ(txn(opbegin), 37);
  EXPECT_EQ(txn(opabort), 0);
  EXPECT_EQ(txn(opbegin + 200), 0);  // a lock bias on Begin is accepted
  EXPECT_EQ(txn(opend), 0);
}

}  // namespace
