// Damaged files: an index entry that disagrees with its record, or a row a
// damaged page hands back on the wrong side of the search, is status 2 for
// that call. Every walk over the damaged file ends, and meets no record twice.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"
#include "tests/recmgr/sqlfile.h"

using namespace recmgr;
using rmtest::RmFile;
using rmtest::sqlonfile;

namespace {

constexpr int nrecs = 40, reclen = 64;

// Record i: the key "KEY000ii" (8 bytes, key 0, unique string), its own tag
// "#ii" that damage to the key leaves alone, and a filler.
std::string keyof(int i) {
  char k[9];
  std::snprintf(k, sizeof k, "KEY%05d", i);
  return k;
}
std::string record(int i) {
  std::string r = keyof(i) + "#" + std::to_string(i);
  r.resize(reclen, '.');
  return r;
}

// The leaf pages (numbered from 1) of the file's table or index called name
// (every one for "%"), and the page size.
std::set<long> leafpages(const std::string& path, const char* name, long* pagesize) {
  sqlite3* db = nullptr;
  std::set<long> out;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE pagetype = 'leaf' AND name LIKE ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
  while (q && sqlite3_step(q) == SQLITE_ROW) out.insert(sqlite3_column_int64(q, 0));
  sqlite3_finalize(q);
  sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &q, nullptr);
  if (q && sqlite3_step(q) == SQLITE_ROW) *pagesize = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  sqlite3_close(db);
  return out;
}

// Replaces every occurrence of from in the leaf pages of name by to (same
// length), leaving the pages above them as they are; returns how many there were.
int replacebytes(const std::string& path, const char* name, const std::string& from, const std::string& to) {
  long pagesize = 0;
  std::set<long> leaves = leafpages(path, name, &pagesize);
  std::string bytes = testcommon::readfile(path);
  int n = 0;
  for (size_t at = bytes.find(from); pagesize && at != std::string::npos; at = bytes.find(from, at + 1)) {
    if (!leaves.count(long(at) / pagesize + 1)) continue;
    bytes.replace(at, to.size(), to);
    n++;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return n;
}

struct Walk {
  const char* label;
  int first, next;  // Get operation codes: start and step
  int withkey;      // 1: the step takes the key buffer the last call gave
};

struct Damage {
  const char* label;
  std::function<void(const std::string& path)> apply;
};

// Walks from the first call with the step until a non-zero status, at most
// 4 * nrecs steps; returns that status (-1 when the walk did not end).
int walk(RmFile& f, const Walk& w, std::multiset<std::string>& met) {
  std::string start = w.first == opgetge ? keyof(0) : w.first == opgetle ? keyof(99) : "";
  int st = f.get(w.first, 0, start);
  for (int steps = 0; st == 0; steps++) {
    met.insert(w.first > 50 ? f.key.substr(0, 8) : f.rec.substr(8, 3));
    if (steps > 4 * nrecs) return -1;
    st = f.get(w.next, 0, w.withkey ? f.key.substr(0, 8) : "");
  }
  return st;
}

TEST(Damage, WalksEndWithStatus2AndMeetNoRecordTwice) {
  const Walk walks[] = {
      {"greater", opgetge, opgetgreater, 1},
      {"less", opgetle, opgetless, 1},
      {"next", opgetfirst, opgetnext, 0},
      {"previous", opgetlast, opgetprev, 0},
      {"key_next", opgetfirst + 50, opgetnext + 50, 0},
      {"key_greater", opgetge + 50, opgetgreater + 50, 1},
  };
  const Damage damages[] = {
      // The entry of record 20 moved to the top of the index.
      {"entry_raised", [](auto& p) { sqlonfile(p, "UPDATE rmidx SET sk = CAST('KEY90000' AS BLOB) WHERE id = 21"); }},
      // The entry of record 20 moved to the bottom.
      {"entry_lowered", [](auto& p) { sqlonfile(p, "UPDATE rmidx SET sk = CAST('AAA00000' AS BLOB) WHERE id = 21"); }},
      // Record 20's bytes changed, its entry left where it was.
      {"record_changed",
       [](auto& p) { sqlonfile(p, "UPDATE rmrec SET data = CAST('KEY00005' || substr(data, 9) AS BLOB) WHERE id = 21"); }},
      // Bytes of record 20's entry changed in the index's leaf page: the entry
      // stays in its place, between 19 and 21, with a value below or above them.
      {"index_page_low", [](auto& p) { ASSERT_EQ(replacebytes(p, "rmidx", keyof(20), keyof(5)), 1); }},
      {"index_page_high", [](auto& p) { ASSERT_EQ(replacebytes(p, "rmidx", keyof(20), keyof(35)), 1); }},
      // The same in the record's page.
      {"record_page", [](auto& p) { ASSERT_EQ(replacebytes(p, "rmrec", keyof(20), keyof(35)), 1); }},
      // Record 20 gone, its entry left in the index.
      {"record_gone", [](auto& p) { sqlonfile(p, "DELETE FROM rmrec WHERE id = 21"); }},
  };
  for (const Damage& d : damages) {
    testcommon::TempDir dir;
    std::string path = dir.file("d.dat");
    {
      RmFile f;
      ASSERT_EQ(f.make(path, rmtest::createbuffer(reclen, 512, {{{1, 8, 0, ktstring}}})), 0);
      for (int i = 0; i < nrecs; i++) ASSERT_EQ(f.insert(record(i)), 0);
    }
    d.apply(path);
    int stopped = 0;
    for (const Walk& w : walks) {
      SCOPED_TRACE(std::string(d.label) + " " + w.label);
      RmFile f;
      ASSERT_EQ(f.open(path), 0);
      std::multiset<std::string> met;
      int st = walk(f, w, met);
      // 9: this walk went past the damage without meeting it.
      EXPECT_TRUE(st == 2 || st == 9) << st;
      stopped += st == 2;
      for (const std::string& k : met) EXPECT_EQ(met.count(k), 1u) << k;
    }
    EXPECT_GT(stopped, 0) << d.label << ": no walk met the damage";
    // Get Equal on the damaged record's key finds no record with another key.
    RmFile f;
    ASSERT_EQ(f.open(path), 0);
    int st = f.get(opgetequal, 0, keyof(20));
    if (st == 0) EXPECT_EQ(f.rec.substr(0, 8), keyof(20)) << d.label;
    else EXPECT_TRUE(st == 2 || st == 4) << d.label << " " << st;
  }
}

// An index entry whose record is gone is status 2 for every keyed read that
// reaches it, never a record passed over in silence.
TEST(recmgr_Damage, AnEntryWithoutItsRecordIsStatus2) {
  testcommon::TempDir dir;
  std::string path = dir.file("d.dat");
  {
    RmFile f;
    ASSERT_EQ(f.make(path, rmtest::createbuffer(reclen, 512, {{{1, 8, 0, ktstring}}})), 0);
    for (int i = 0; i < nrecs; i++) ASSERT_EQ(f.insert(record(i)), 0);
  }
  sqlonfile(path, "DELETE FROM rmrec WHERE id = 21");
  RmFile f;
  ASSERT_EQ(f.open(path), 0);
  EXPECT_EQ(f.get(opgetequal, 0, keyof(20)), 2);
  EXPECT_EQ(f.get(opgetge, 0, keyof(20)), 2);
  EXPECT_EQ(f.get(opgetle, 0, keyof(20)), 2);
  EXPECT_EQ(f.get(opgetequal, 0, keyof(19)), 0);
  EXPECT_EQ(f.get(opgetnext, 0, ""), 2);
}

// An entry whose record's key value is null under the key's rule (the null
// value, which no entry is made for) is status 2, though the value has the
// entry's image.
TEST(recmgr_Damage, AnEntryForARecordWithANullKeyIsStatus2) {
  testcommon::TempDir dir;
  std::string path = dir.file("d.dat");
  {
    RmFile f;
    ASSERT_EQ(f.make(path, rmtest::createbuffer(reclen, 512, {{{1, 8, kfnullall, ktstring, ' '}}})), 0);
    for (int i = 0; i < nrecs; i++) ASSERT_EQ(f.insert(record(i)), 0);
  }
  sqlonfile(path,
            "UPDATE rmrec SET data = CAST(X'2020202020202020' || substr(data, 9) AS BLOB) WHERE id = 21;"
            "UPDATE rmidx SET sk = X'2020202020202020' WHERE k = 0 AND id = 21");
  RmFile f;
  ASSERT_EQ(f.open(path), 0);
  EXPECT_EQ(f.get(opgetfirst, 0), 2);
  EXPECT_EQ(f.get(opgetequal, 0, keyof(0)), 0);
  EXPECT_EQ(f.get(opgetprev, 0), 2);
  EXPECT_EQ(f.get(opgetequal, 0, keyof(21)), 0);
}

// Control: the undamaged file walks every way in full and ends with 9.
TEST(Damage, UndamagedFileWalksInFull) {
  testcommon::TempDir dir;
  std::string path = dir.file("d.dat");
  RmFile f;
  ASSERT_EQ(f.make(path, rmtest::createbuffer(reclen, 512, {{{1, 8, 0, ktstring}}})), 0);
  for (int i = 0; i < nrecs; i++) ASSERT_EQ(f.insert(record(i)), 0);
  const Walk walks[] = {{"greater", opgetge, opgetgreater, 1}, {"previous", opgetlast, opgetprev, 0}};
  for (const Walk& w : walks) {
    std::multiset<std::string> met;
    EXPECT_EQ(walk(f, w, met), 9) << w.label;
    EXPECT_EQ(met.size(), size_t(nrecs)) << w.label;
  }
}

}  // namespace
