// rfutil load and copy write a file of ours by a bulk load (records first,
// index entries after, sorted): the file they leave must hold exactly what
// Inserts one record at a time leave. The reference is made in this process
// with Insert calls in one transaction; both files are compared table by
// table, row by row, and through rfutil stat and a save along every key.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// Every row of every table of the file, blobs in hexadecimal, and SQLite's
// own check of the file.
std::string contents(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::string out;
  const char* queries[] = {
      "SELECT * FROM rmfile", "SELECT * FROM rmseg ORDER BY k, s", "SELECT * FROM rmacs ORDER BY n",
      "SELECT * FROM rmkey ORDER BY k", "SELECT * FROM rmrec ORDER BY id",
      "SELECT * FROM rmidx ORDER BY k, sk, seq", "SELECT id, k FROM rmidx INDEXED BY rmidxid ORDER BY id, k",
      "SELECT sql FROM sqlite_schema ORDER BY name", "PRAGMA integrity_check"};
  for (const char* q : queries) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, q, -1, &s, nullptr), SQLITE_OK) << q;
    out += std::string(q) + "\n";
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_BLOB) {
          const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, c));
          static const char hex[] = "0123456789abcdef";
          for (int i = 0; i < sqlite3_column_bytes(s, c); ++i) out += {hex[p[i] >> 4], hex[p[i] & 15]};
        } else if (const unsigned char* t = sqlite3_column_text(s, c)) {
          out += reinterpret_cast<const char*>(t);
        }
        out += '|';
      }
      out += '\n';
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// An open file of the reference, reached in this process.
struct Engine {
  uint8_t pos[recmgr::posblocksize] = {};
  explicit Engine(const std::string& path, int mode = recmgr::modenormal) {
    std::string name = path;
    uint16_t len = 0;
    EXPECT_EQ(recmgr::call(recmgr::opopen, pos, nullptr, &len, name.data(), int(name.size() + 1), mode), 0);
  }
  ~Engine() {
    uint16_t len = 0;
    recmgr::call(recmgr::opclose, pos, nullptr, &len, nullptr, 0, 0);
  }
};

// Status of an operation that needs no file.
int plain(int op) {
  uint8_t pos[recmgr::posblocksize] = {};
  uint16_t len = 0;
  return recmgr::call(op, pos, nullptr, &len, nullptr, 0, 0);
}

// Inserts the records one by one in one transaction, as rfutil did before
// bulk loads.
void insertone(const std::string& path, const std::vector<std::string>& records) {
  Engine f(path);
  ASSERT_EQ(plain(recmgr::opbegin), 0);
  int was = recmgr::bulkwrites(1);
  std::vector<char> buf(65535);
  uint8_t key[256];
  for (const std::string& r : records) {
    std::copy(r.begin(), r.end(), buf.begin());
    uint16_t len = static_cast<uint16_t>(r.size());
    ASSERT_EQ(recmgr::call(recmgr::opinsert, f.pos, buf.data(), &len, key, 255, 0), 0);
  }
  recmgr::bulkwrites(was);
  ASSERT_EQ(plain(recmgr::opend), 0);
}

// The records of a file in physical order (Step), as copy reads them.
std::vector<std::string> stepped(const std::string& path) {
  Engine f(path, recmgr::modereadonly);
  std::vector<std::string> out;
  std::vector<char> buf(65535);
  uint8_t key[256];
  int op = recmgr::opstepfirst;
  for (;;) {
    uint16_t len = 65535;
    if (recmgr::call(op, f.pos, buf.data(), &len, key, 255, 0) != 0) break;
    out.emplace_back(buf.data(), len);
    op = recmgr::opstepnext;
  }
  return out;
}

// Layouts: linked duplicates and a unique key; repeating duplicates, null
// keys (all and any segment), a descending, case-insensitive two-segment
// key; variable-length records with a collating sequence.
// other: a layout of the same record length and kind with other keys.
struct Layout {
  const char* what;
  std::string desc;
  int keys;
  bool variable;
  std::string other;
};

const char* const otherfixed =
    "record=40 variable=n key=2 page=1024 replace=y\n"
    "position=29 length=4 duplicates=y modifiable=y type=string descending=y alternate=n segment=n\n"
    "position=1 length=26 duplicates=n modifiable=n type=string alternate=n segment=n\n";

const Layout layouts[] = {
    {"unique_and_linked_duplicates", desc40, 2, false, otherfixed},
    {"repeating_null_descending",
     "record=40 variable=n key=4 page=1024 replace=y\n"
     "position=1 length=26 duplicates=n modifiable=n type=string alternate=n segment=n\n"
     "position=27 length=2 duplicates=y modifiable=y type=integer alternate=n repeatdup=y segment=n\n"
     "position=29 length=4 duplicates=y modifiable=y type=string alternate=n null=y value=23 segment=n\n"
     "position=33 length=4 duplicates=y modifiable=y type=string descending=y alternate=n caseinsensitive=y "
     "nullkey=anyseg value=23 segment=y\n"
     "position=1 length=3 duplicates=y modifiable=y type=string alternate=n segment=n\n",
     4, false, otherfixed},
    {"repeating_without_nulls",
     "record=40 variable=n key=2 page=1024 replace=y\n"
     "position=27 length=2 duplicates=y modifiable=y type=integer alternate=n repeatdup=y segment=n\n"
     "position=1 length=26 duplicates=n modifiable=n type=string alternate=n segment=n\n",
     2, false, otherfixed},
    {"variable_with_sequence",
     "record=40 variable=y key=2 page=1024 replace=y\n"
     "position=27 length=2 duplicates=y modifiable=y type=integer alternate=y segment=n\n"
     "position=1 length=4 duplicates=y modifiable=y type=string alternate=y segment=n\n"
     "name=fold.alt\n",
     2, true,
     "record=40 variable=y key=1 page=1024 replace=y\n"
     "position=5 length=3 duplicates=y modifiable=y type=string alternate=n segment=n\n"},
};

// n records: unique names, numbers with duplicates, tails that are null
// (all '#') now and then or hold a few repeated words.
std::vector<std::string> records(int from, int n, bool variable) {
  std::vector<std::string> out;
  const char* words[] = {"abcdEFGH", "ABCDefgh", "zzzz####", "####qqqq", "mmmmMMMM"};
  for (int i = from; i < from + n; ++i) {
    std::string name = "N" + std::to_string((i * 7919) % 100003) + (i % 3 ? "x" : "Y");
    std::string tail = i % 5 == 0 ? "" : words[i % 5];
    std::string r = record40(name, static_cast<int16_t>(i % 37 - 5), tail);
    if (variable) r += std::string(static_cast<size_t>(i % 11), static_cast<char>('a' + i % 26));
    out.push_back(r);
  }
  return out;
}

// An ACS that folds lower-case letters to upper case.
std::string foldacs() {
  std::string b = "\xAC" "FOLD";
  b.resize(9, '\0');
  for (int c = 0; c < 256; ++c) b += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return b;
}

// Deletes the records of the file whose place (0-based, physical order) the
// predicate picks.
template <typename Pick>
void deletesome(const std::string& path, Pick pick) {
  Engine f(path);
  std::vector<char> buf(65535);
  uint8_t key[256];
  int op = recmgr::opstepfirst;
  for (int i = 0;; ++i) {
    uint16_t len = 65535;
    if (recmgr::call(op, f.pos, buf.data(), &len, key, 255, 0) != 0) break;
    op = recmgr::opstepnext;
    if (pick(i)) {
      ASSERT_EQ(recmgr::call(recmgr::opdelete, f.pos, buf.data(), &len, key, 255, 0), 0);
    }
  }
}

// What rfutil shows of a file: stat and a save along every key.
std::string shown(const testcommon::TempDir& dir, int keys) {
  auto st = rfutil({"stat", "data.dat"}, dir.path());
  EXPECT_EQ(st.status, 0) << st.err;
  std::string out = st.out;
  for (int k = 0; k < keys; ++k) {
    auto s = rfutil({"save", "data.dat", "-", "N", std::to_string(k)}, dir.path());
    out += "key " + std::to_string(k) + "\n" + s.out;
  }
  auto r = rfutil({"recover", "data.dat", "-"}, dir.path());
  return out + "physical\n" + r.out;
}

class BulkLoad : public ::testing::TestWithParam<Layout> {};

// Loads before into both files record by record, then after: by rfutil load
// into one, by Inserts into the other.
TEST_P(BulkLoad, LeavesWhatInsertsOneByOneLeave) {
  const Layout& l = GetParam();
  // (records there before, records loaded): an empty file, a load that
  // more than doubles the file, one that adds less than there was.
  const int phases[][2] = {{0, 1500}, {400, 1100}, {1200, 300}};
  for (const auto& p : phases) {
    SCOPED_TRACE(std::to_string(p[0]) + " then " + std::to_string(p[1]));
    testcommon::TempDir bulk, ref;
    std::vector<std::string> before = records(0, p[0], l.variable), after = records(p[0], p[1], l.variable);
    for (const testcommon::TempDir* d : {&bulk, &ref}) {
      d->write("fold.alt", foldacs());
      d->write("data.des", l.desc);
      auto c = rfutil({"create", "data.dat", "data.des"}, d->path());
      ASSERT_EQ(c.status, 0) << c.err;
      insertone(d->file("data.dat"), before);
    }
    bulk.write("more.seq", seqof(after));
    auto r = rfutil({"load", "more.seq", "data.dat"}, bulk.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(p[1]) + " records loaded into data.dat\n");
    insertone(ref.file("data.dat"), after);
    EXPECT_EQ(contents(bulk.file("data.dat")), contents(ref.file("data.dat")));
    EXPECT_EQ(shown(bulk, l.keys), shown(ref, l.keys));
  }
}

// copy reads the source in physical order: after a copy, the target holds
// what Inserts of the source's records in that order give. Cases: into a
// file that holds records; into an empty one (the source's rows then are the
// target's); from a source of other keys; from sources with deleted records,
// throughout (identities with gaps) or only the first ones (numbered 1
// apart, from above 1).
struct CopyCase {
  const char* what;
  int there;         // records in the target before
  bool otherlayout;  // the source has Layout::other
  int gaps;          // 0 none; n > 0 every n-th record deleted; -n the first n
  bool replacelast;  // the last record deleted and another inserted (same identity, later numbers)
  bool writing;      // another connection has a write to the source under way, not committed
};

const CopyCase copycases[] = {
    {"into_records", 100, false, 0, false, false},
    {"into_empty", 0, false, 0, false, false},
    {"other_keys", 0, true, 0, false, false},
    {"other_keys_into_records", 100, true, 0, false, false},
    {"deleted_throughout", 0, false, 7, false, false},
    {"first_deleted", 0, false, -10, false, false},
    {"first_deleted_into_records", 100, false, -10, false, false},
    {"as_many_deleted_as_there", 100, false, -100, false, false},
    {"last_replaced", 0, false, 0, true, false},
    {"source_being_written", 0, false, 0, false, true},
};

TEST_P(BulkLoad, CopyLeavesWhatInsertsOneByOneLeave) {
  const Layout& l = GetParam();
  for (const CopyCase& c : copycases) {
    SCOPED_TRACE(c.what);
    testcommon::TempDir bulk, ref;
    std::vector<std::string> source = records(100, 900, l.variable), there = records(0, c.there, l.variable);
    for (const testcommon::TempDir* d : {&bulk, &ref}) {
      d->write("fold.alt", foldacs());
      d->write("data.des", l.desc);
      ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, d->path()).status, 0);
      insertone(d->file("data.dat"), there);
    }
    bulk.write("src.des", c.otherlayout ? l.other : l.desc);
    auto made = rfutil({"create", "src.dat", "src.des"}, bulk.path());
    ASSERT_EQ(made.status, 0) << made.err;
    insertone(bulk.file("src.dat"), source);
    if (c.gaps) deletesome(bulk.file("src.dat"), [&](int i) { return c.gaps > 0 ? i % c.gaps == 3 : i < -c.gaps; });
    if (c.replacelast) {
      deletesome(bulk.file("src.dat"), [&](int i) { return i == int(source.size()) - 1; });
      insertone(bulk.file("src.dat"), records(5000, 1, l.variable));
    }
    std::vector<std::string> copied = stepped(bulk.file("src.dat"));
    sqlite3* writer = nullptr;
    if (c.writing) {
      ASSERT_EQ(sqlite3_open(bulk.file("src.dat").c_str(), &writer), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM rmidx WHERE id = 5; DELETE FROM rmrec WHERE id = 5;",
                             nullptr, nullptr, nullptr), SQLITE_OK);
    }
    auto r = rfutil({"copy", "src.dat", "data.dat"}, bulk.path());
    if (writer) sqlite3_close(writer);  // rolls the write back
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(copied.size()) + " records copied from src.dat to data.dat\n");
    insertone(ref.file("data.dat"), copied);
    EXPECT_EQ(contents(bulk.file("data.dat")), contents(ref.file("data.dat")));
    EXPECT_EQ(shown(bulk, l.keys), shown(ref, l.keys));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BulkLoad, ::testing::ValuesIn(layouts),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
