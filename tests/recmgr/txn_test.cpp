// Transactions: End keeps the writes of all files, Abort undoes them.
#include <gtest/gtest.h>

#include <cctype>

#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"
#include "tests/recmgr/sqlfile.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

// The tag sits in byte 11, outside the 8-byte key, so a walk that collects byte 11 shows which
// record came where.
std::string row(const std::string& name, char tag) {
  std::string r(12, '\0');
  r.replace(0, name.size(), name);
  r[11] = tag;
  return r;
}

// No file is passed, so one Begin, End or Abort covers writes to both a and b.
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
  // Key order is eins, three, two, hence tags 1, 3, 2.
  EXPECT_EQ(rmtest::walk(a, 0, opgetfirst, opgetnext, 11), "132");
  EXPECT_EQ(rmtest::walk(b, 0, opgetfirst, opgetnext, 11), "");
}

// This key lacks kfdup, so the second "x" is refused while the first "x" and the later "y" survive
// End, giving "13".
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
  // The refused second Begin left the first transaction open, so one Abort ends it and the next
  // Begin succeeds.
  EXPECT_EQ(txn(opabort), 0);
  EXPECT_EQ(txn(opbegin + 200), 0);  // a lock bias on Begin is accepted
  EXPECT_EQ(txn(opend), 0);
}

}  // namespace

// The transaction rules of refused and failed writes. Outside a user
// transaction such a write leaves no transaction open: the same handle's next
// write succeeds, and a second handle on the file writes at once (a write
// transaction left open would make it wait for the busy timeout and give 84).
// Inside one, the refused write undoes only itself: the transaction stays
// open, End keeps the writes around it, Abort undoes them all.
namespace {

// A key 0 name (unique, not modifiable) and a key 1 code (unique, modifiable).
std::string coded(const std::string& name, const std::string& code, char tag) {
  std::string r(12, '\0');
  r.replace(0, name.size(), name);
  r.replace(8, code.size(), code);
  r[11] = tag;
  return r;
}

// What a write gives when SQLite refuses one of its statements (the trigger
// the fixture plants refuses key 1's entry for the value "QQ", after the
// record row and key 0's entry are stored).
constexpr int halfwaystatus = stio;

struct RefusedWrite {
  const char* what;
  int status;
  int (*write)(RmFile& f);  // the refused write on a file holding "one" (code AA) and "two" (BB)
};

const RefusedWrite refusedwrites[] = {
    {"insert of a repeated unique value", stdupkey, [](RmFile& f) { return f.insert(coded("one", "ZZ", 'x')); }},
    {"update to another record's unique value", stdupkey,
     [](RmFile& f) {
       if (int st = f.get(opgetequal, 0, "one")) return 1000 + st;
       return f.update(coded("one", "BB", 'x'));
     }},
    {"update of a key that is not modifiable", stmodkey,
     [](RmFile& f) {
       if (int st = f.get(opgetequal, 0, "one")) return 1000 + st;
       return f.update(coded("uno", "AA", 'x'));
     }},
    {"insert with a short data buffer", stdatabuf,
     [](RmFile& f) {
       std::string rec = coded("six", "FF", 'x');
       uint16_t len = 5;
       uint8_t key[255] = {};
       return f.raw(opinsert, rec.data(), &len, key, sizeof key, 0);
     }},
    {"insert that fails half-way, below the engine", halfwaystatus,
     [](RmFile& f) { return f.insert(coded("half", "QQ", 'x')); }},
    {"update that fails half-way, below the engine", halfwaystatus,
     [](RmFile& f) {
       if (int st = f.get(opgetequal, 0, "one")) return 1000 + st;
       return f.update(coded("one", "QQ", 'x'));
     }},
    {"update after a key-only get", stbadpos,
     [](RmFile& f) {
       if (int st = f.get(opgetequal + keyonlybias, 0, "one")) return 1000 + st;
       return f.update(coded("one", "AA", 'x'));
     }},
    {"delete after the current record was deleted", stbadpos,
     [](RmFile& f) {
       if (int st = f.get(opgetequal, 0, "two")) return 1000 + st;
       if (int st = f.remove(0)) return 2000 + st;
       return f.remove(0);
     }},
};

class TxnRules : public ::testing::TestWithParam<RefusedWrite> {
 protected:
  void SetUp() override {
    path = dir.file("r.dat");
    {
      RmFile made;
      ASSERT_EQ(made.make(path, rmtest::createbuffer(12, 512, {{{1, 8, 0, ktstring}}, {{9, 2, kfmod, ktstring}}})), 0);
    }
    rmtest::sqlonfile(path,
                      "CREATE TRIGGER halfway BEFORE INSERT ON rmidx WHEN NEW.k = 1 AND "
                      "hex(NEW.sk) LIKE '5151%' BEGIN SELECT RAISE(ABORT, 'planted'); END;");
    ASSERT_EQ(f.open(path), 0);
    ASSERT_EQ(f.insert(coded("one", "AA", '1')), 0);
    ASSERT_EQ(f.insert(coded("two", "BB", '2')), 0);
  }
  std::string tags() { return rmtest::walk(f, 0, opgetfirst, opgetnext, 11); }
  testcommon::TempDir dir;
  std::string path;
  RmFile f;
};

TEST_P(TxnRules, OutsideATransactionTheRefusedWriteLeavesNoneOpen) {
  const RefusedWrite& c = GetParam();
  ASSERT_EQ(c.write(f), c.status);
  RmFile other;
  ASSERT_EQ(other.open(path), 0);
  EXPECT_EQ(other.insert(coded("three", "CC", '3')), 0) << "a second handle's write";
  EXPECT_EQ(f.insert(coded("four", "DD", '4')), 0) << "the same handle's next write";
  std::string after = tags();
  EXPECT_NE(after.find('3'), std::string::npos) << after;
  EXPECT_NE(after.find('4'), std::string::npos) << after;
  EXPECT_EQ(after.find('x'), std::string::npos) << after;
  // A begun transaction is a new one, not the remains of the refused write.
  EXPECT_EQ(txn(opbegin), 0);
  EXPECT_EQ(txn(opabort), 0);
}

TEST_P(TxnRules, InsideATransactionTheRefusedWriteUndoesOnlyItself) {
  const RefusedWrite& c = GetParam();
  for (int end : {opend, opabort}) {
    SCOPED_TRACE(end == opend ? "End" : "Abort");
    ASSERT_EQ(txn(opbegin), 0);
    ASSERT_EQ(f.insert(coded("five", "EE", '5')), 0);
    ASSERT_EQ(c.write(f), c.status);
    EXPECT_EQ(txn(opbegin), sttxnactive) << "the transaction is still open";
    ASSERT_EQ(f.insert(coded("six", "GG", '6')), 0);
    ASSERT_EQ(txn(end), 0);
    std::string after = tags();
    EXPECT_EQ(after.find('x'), std::string::npos) << after;
    if (end == opabort) {
      EXPECT_EQ(after.find('5'), std::string::npos) << after;
      EXPECT_EQ(after.find('6'), std::string::npos) << after;
    } else {
      EXPECT_NE(after.find('5'), std::string::npos) << after;
      EXPECT_NE(after.find('6'), std::string::npos) << after;
    }
    // Nothing is left open after End or Abort.
    RmFile other;
    ASSERT_EQ(other.open(path), 0);
    EXPECT_EQ(other.insert(coded(end == opend ? "seven" : "eight", end == opend ? "HH" : "II", '7')), 0);
    ASSERT_EQ(other.close(), 0);
    if (end == opend) {
      // Start again from the two records for the Abort round.
      for (const char* name : {"five", "six", "seven"}) {
        if (f.get(opgetequal, 0, name) == 0) {
          EXPECT_EQ(f.remove(0), 0);
        }
      }
      if (f.get(opgetequal, 0, "two") != 0) {
        EXPECT_EQ(f.insert(coded("two", "BB", '2')), 0);
      }
      ASSERT_EQ(tags(), "12");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Refused, TxnRules, ::testing::ValuesIn(refusedwrites),
                         [](const ::testing::TestParamInfo<RefusedWrite>& i) {
                           std::string n;
                           for (const char* p = i.param.what; *p; p++) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

}  // namespace
