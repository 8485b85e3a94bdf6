// Speed of the keyed record manager's Get Equal, Get Next and Get Greater on a
// 100,000-record file, beside plain prepared SQLite queries on the same data.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"

namespace {

constexpr int records = 100000;
constexpr int reclen = 64;

// The record with number n: a 4-byte unsigned key (spread over the range by a
// multiplier), then filler.
void makerecord(uint32_t n, uint8_t* rec) {
  uint32_t key = n * 7u + 1u;
  std::memset(rec, 'a' + n % 26, reclen);
  std::memcpy(rec, &key, 4);
}

// A temporary directory holding the record file and the plain database.
struct Data {
  std::string dir, recfile, plainfile;
  uint8_t pos[recmgr::posblocksize] = {};
  sqlite3* plain = nullptr;

  Data() {
    char tmpl[] = "/tmp/recmgr-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    recfile = dir + "/bench.dat";
    plainfile = dir + "/plain.db";
    buildrecfile();
    buildplain();
    std::string name = recfile;
    recmgr::call(recmgr::opopen, pos, nullptr, nullptr, name.data(), recmgr::maxkeylen, recmgr::modereadonly);
  }
  ~Data() {
    recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0);
    sqlite3_close(plain);
    unlink(recfile.c_str());
    unlink(plainfile.c_str());
    rmdir(dir.c_str());
  }

  // The record file: one unique unsigned key, filled in one transaction.
  void buildrecfile() {
    uint8_t create[32] = {};
    create[0] = reclen;
    create[3] = 4096 >> 8;  // page size 4096
    create[4] = 1;
    uint8_t* k = create + 16;
    k[0] = 1;
    k[2] = 4;
    k[4] = static_cast<uint8_t>(recmgr::kfext);
    k[5] = static_cast<uint8_t>(recmgr::kfext >> 8);
    k[10] = recmgr::ktunsigned;
    uint16_t len = sizeof create;
    std::string name = recfile;
    uint8_t p[recmgr::posblocksize];
    recmgr::call(recmgr::opcreate, p, create, &len, name.data(), recmgr::maxkeylen, 0);
    recmgr::call(recmgr::opopen, p, nullptr, nullptr, name.data(), recmgr::maxkeylen, 0);
    recmgr::call(recmgr::opbegin, nullptr, nullptr, nullptr, nullptr, 0, 0);
    uint8_t rec[reclen], key[255];
    for (uint32_t n = 0; n < records; n++) {
      makerecord(n, rec);
      len = reclen;
      recmgr::call(recmgr::opinsert, p, rec, &len, key, recmgr::maxkeylen, 0);
    }
    recmgr::call(recmgr::opend, nullptr, nullptr, nullptr, nullptr, 0, 0);
    recmgr::call(recmgr::opclose, p, nullptr, nullptr, nullptr, 0, 0);
  }

  // The plain database: the same records in a table keyed by the same value.
  void buildplain() {
    sqlite3_open(plainfile.c_str(), &plain);
    sqlite3_exec(plain, "CREATE TABLE t(k INTEGER PRIMARY KEY, data BLOB NOT NULL); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(plain, "INSERT INTO t VALUES(?1, ?2)", -1, &ins, nullptr);
    uint8_t rec[reclen];
    for (uint32_t n = 0; n < records; n++) {
      makerecord(n, rec);
      sqlite3_bind_int64(ins, 1, n * 7 + 1);
      sqlite3_bind_blob(ins, 2, rec, reclen, SQLITE_STATIC);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
  }
};

// The data, built on first use.
Data& data() {
  static Data d;
  return d;
}

// Keys to look up, in a fixed random order.
std::vector<uint32_t> lookupkeys(int exact) {
  std::mt19937 gen(42);
  std::vector<uint32_t> keys(4096);
  for (uint32_t& k : keys) k = static_cast<uint32_t>(gen() % records) * 7u + (exact ? 1u : 3u);
  return keys;
}

// One keyed call with a key value; counts failures.
void keyedcalls(benchmark::State& state, int op, int exact) {
  Data& d = data();
  std::vector<uint32_t> keys = lookupkeys(exact);
  uint8_t rec[reclen], key[255] = {};
  size_t i = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    std::memcpy(key, &keys[i++ & 4095], 4);
    uint16_t len = reclen;
    failed += recmgr::call(op, d.pos, rec, &len, key, recmgr::maxkeylen, 0) != 0;
    benchmark::DoNotOptimize(rec);
  }
  state.counters["failed"] = static_cast<double>(failed);
}

// Get Equal and Get Greater on random keys.
void BM_RecmgrGetEqual(benchmark::State& state) { keyedcalls(state, recmgr::opgetequal, 1); }
void BM_RecmgrGetGreater(benchmark::State& state) { keyedcalls(state, recmgr::opgetgreater, 0); }

// Get Next along the whole file, starting again at the end.
void BM_RecmgrGetNext(benchmark::State& state) {
  Data& d = data();
  uint8_t rec[reclen], key[255] = {};
  uint16_t len = reclen;
  recmgr::call(recmgr::opgetfirst, d.pos, rec, &len, key, recmgr::maxkeylen, 0);
  for (auto _ : state) {
    len = reclen;
    if (recmgr::call(recmgr::opgetnext, d.pos, rec, &len, key, recmgr::maxkeylen, 0) != 0) {
      len = reclen;
      recmgr::call(recmgr::opgetfirst, d.pos, rec, &len, key, recmgr::maxkeylen, 0);
    }
    benchmark::DoNotOptimize(rec);
  }
}

// A prepared query with one integer parameter, copying out the record.
void plaincalls(benchmark::State& state, const char* sql, int exact) {
  Data& d = data();
  std::vector<uint32_t> keys = lookupkeys(exact);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v3(d.plain, sql, -1, SQLITE_PREPARE_PERSISTENT, &q, nullptr);
  uint8_t rec[reclen];
  size_t i = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(q, 1, keys[i++ & 4095]);
    if (sqlite3_step(q) == SQLITE_ROW) std::memcpy(rec, sqlite3_column_blob(q, 0), reclen);
    else failed++;
    sqlite3_reset(q);
    benchmark::DoNotOptimize(rec);
  }
  sqlite3_finalize(q);
  state.counters["failed"] = static_cast<double>(failed);
}

// The plain counterparts of Get Equal and Get Greater.
void BM_SqlitePointQuery(benchmark::State& state) {
  plaincalls(state, "SELECT data FROM t WHERE k = ?1", 1);
}
void BM_SqliteGreaterQuery(benchmark::State& state) {
  plaincalls(state, "SELECT data FROM t WHERE k > ?1 ORDER BY k LIMIT 1", 0);
}

// The plain counterpart of Get Next: the row after the previous key.
void BM_SqliteNextQuery(benchmark::State& state) {
  Data& d = data();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v3(d.plain, "SELECT k, data FROM t WHERE k > ?1 ORDER BY k LIMIT 1", -1,
                     SQLITE_PREPARE_PERSISTENT, &q, nullptr);
  uint8_t rec[reclen];
  int64_t last = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(q, 1, last);
    if (sqlite3_step(q) == SQLITE_ROW) {
      last = sqlite3_column_int64(q, 0);
      std::memcpy(rec, sqlite3_column_blob(q, 1), reclen);
    } else {
      last = 0;
    }
    sqlite3_reset(q);
    benchmark::DoNotOptimize(rec);
  }
  sqlite3_finalize(q);
}

BENCHMARK(BM_RecmgrGetEqual);
BENCHMARK(BM_SqlitePointQuery);
BENCHMARK(BM_RecmgrGetNext);
BENCHMARK(BM_SqliteNextQuery);
BENCHMARK(BM_RecmgrGetGreater);
BENCHMARK(BM_SqliteGreaterQuery);

}  // namespace

BENCHMARK_MAIN();
