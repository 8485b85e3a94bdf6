// recover on damaged files of the engine's own form, against an oracle that
// reads the record table row by row with SQLite itself: recover saves at
// least every record the oracle can read, says how many it left out and
// exits 1 when it left any out.
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// Runs sql on the database at path and gives the rows, columns joined by '|'.
std::vector<std::string> query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_exec(db, sql.c_str(), [](void* out, int n, char** v, char**) {
      std::string row;
      for (int i = 0; i < n; i++) row += (i ? "|" : "") + std::string(v[i] ? v[i] : "");
      static_cast<std::vector<std::string>*>(out)->push_back(row);
      return 0;
    }, &rows, nullptr);
  }
  sqlite3_close(db);
  return rows;
}

// The pages of a table or index, in order.
std::vector<long> pagesof(const std::string& path, const std::string& name) {
  std::vector<long> pages;
  for (const std::string& p : query(path, "SELECT pageno FROM dbstat WHERE name = '" + name + "' ORDER BY pageno"))
    pages.push_back(std::stol(p));
  return pages;
}

// The oracle: every record SQLite reads from path, asked for one identity at
// a time (the identities of the sound file), as its bytes.
std::multiset<std::string> oracle(const std::string& path, const std::vector<int64_t>& ids) {
  std::multiset<std::string> found;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return found;
  }
  // A cut file is read as far as it goes, not refused whole.
  sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT data FROM rmrec WHERE id = ?1", -1, &q, nullptr) == SQLITE_OK) {
    for (int64_t id : ids) {
      sqlite3_reset(q);
      sqlite3_bind_int64(q, 1, id);
      if (sqlite3_step(q) != SQLITE_ROW) continue;
      const char* p = static_cast<const char*>(sqlite3_column_blob(q, 0));
      found.emplace(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(q, 0)));
    }
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  return found;
}

// The records of a sequential file ("N,bytes\r\n" ..., Ctrl-Z).
std::multiset<std::string> seqrecords(const std::string& seq) {
  std::multiset<std::string> recs;
  size_t at = 0;
  while (at < seq.size() && seq[at] != '\x1a') {
    size_t comma = seq.find(',', at);
    if (comma == std::string::npos) break;
    size_t n = std::stoul(seq.substr(at, comma - at));
    recs.insert(seq.substr(comma + 1, n));
    at = comma + 1 + n + 2;
  }
  return recs;
}

struct Damage {
  const char* label;
  // Changes the bytes of the file; pages of 4096 bytes, numbered from 1.
  std::function<void(std::string& bytes, const std::string& path)> apply;
};

constexpr size_t page = 4096;

// Byte at of page p (1-based) turned over.
void flip(std::string& bytes, long p, size_t at) { bytes[size_t(p - 1) * page + at] ^= char(0xFF); }

void exchange(std::string& bytes, long a, long b) {
  std::string pa = bytes.substr(size_t(a - 1) * page, page);
  bytes.replace(size_t(a - 1) * page, page, bytes.substr(size_t(b - 1) * page, page));
  bytes.replace(size_t(b - 1) * page, page, pa);
}

const Damage damages[] = {
    {"record_page_header", [](std::string& b, const std::string& p) { flip(b, pagesof(p, "rmrec")[3], 0); }},
    {"record_page_cell", [](std::string& b, const std::string& p) { flip(b, pagesof(p, "rmrec")[5], 9); }},
    {"record_interior", [](std::string& b, const std::string& p) { flip(b, pagesof(p, "rmrec")[0], 0); }},
    {"index_page", [](std::string& b, const std::string& p) { flip(b, pagesof(p, "rmidx")[2], 0); }},
    {"layout_page", [](std::string& b, const std::string& p) { flip(b, pagesof(p, "rmfile")[0], 0); }},
    {"layout_and_segments", [](std::string& b, const std::string& p) {
       flip(b, pagesof(p, "rmfile")[0], 0);
       flip(b, pagesof(p, "rmseg")[0], 0);
     }},
    {"cut_by_one_byte", [](std::string& b, const std::string&) { b.pop_back(); }},
    {"cut_by_a_page_and_more", [](std::string& b, const std::string&) { b.resize(b.size() - page - 100); }},
    {"record_pages_exchanged", [](std::string& b, const std::string& p) {
       auto r = pagesof(p, "rmrec");
       exchange(b, r[4], r[9]);
     }},
    {"record_and_index_pages_exchanged", [](std::string& b, const std::string& p) {
       exchange(b, pagesof(p, "rmrec")[7], pagesof(p, "rmidx")[3]);
     }},
};

class RecoverDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(RecoverDamage, SavesAtLeastWhatSQLiteReads) {
  testcommon::TempDir dir;
  auto made = testcommon::runprocess({RODAZIR_BIN_DIR "/mkdemo", dir.path()}, "/");
  ASSERT_EQ(made.status, 0) << made.err;
  std::string path = dir.file("qorpnqa2.dat");  // the answers: 393 records on about 130 pages
  std::vector<int64_t> ids;
  for (const std::string& id : query(path, "SELECT id FROM rmrec ORDER BY id")) ids.push_back(std::stoll(id));
  ASSERT_GT(ids.size(), 300u);
  ASSERT_GT(pagesof(path, "rmrec").size(), 20u) << "dbstat is needed to find the pages";
  std::multiset<std::string> sound = oracle(path, ids);
  std::string bytes = testcommon::readfile(path);
  GetParam().apply(bytes, path);
  dir.write("qorpnqa2.dat", bytes);
  std::multiset<std::string> readable = oracle(path, ids);

  auto r = rfutil({"recover", "qorpnqa2.dat", "out.seq"}, dir.path());
  std::multiset<std::string> saved = seqrecords(dir.read("out.seq"));
  EXPECT_TRUE(std::includes(saved.begin(), saved.end(), readable.begin(), readable.end()))
      << "oracle " << readable.size() << ", saved " << saved.size() << "\n" << r.err;
  EXPECT_GE(saved.size(), readable.size());
  // All saved: done (a changed byte inside a record changes what it holds,
  // which no reader can tell); fewer: status 1 and the message.
  if (saved.size() >= sound.size()) {
    EXPECT_EQ(r.status, 0) << r.err;
  } else {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(" could not be read ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(") and "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" left out"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage"), std::string::npos) << r.err;
  }
  EXPECT_NE(r.out.find(std::to_string(saved.size()) + " records recovered from qorpnqa2.dat"), std::string::npos)
      << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(rfutil_Recover, RecoverDamage, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
