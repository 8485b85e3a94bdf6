// The record manager's Get Equal (key 0), Get Next and Get Greater (key 2,
// User-ID order) on the generated answer file, beside plain prepared SQLite
// queries that answer the same question from the same file's tables. The
// answer file is named by RODAZIR_BENCH_ANSWERS (bench/run sets it to the
// large data set's qorpnqa2.dat).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pqrecords/layouts.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"

namespace {

constexpr int keycount = 4096;

// The answer file opened read-only, both through the engine and plainly, and
// a fixed random sample of its records' keys.
struct Data {
  std::string path;
  uint8_t pos[recmgr::posblocksize] = {};
  sqlite3* plain = nullptr;
  std::vector<AnswerKey> keys;
  int ok = 0;

  Data() {
    const char* p = std::getenv("RODAZIR_BENCH_ANSWERS");
    if (!p || !*p) return;
    path = p;
    std::string name = path;
    if (recmgr::call(recmgr::opopen, pos, nullptr, nullptr, name.data(), recmgr::maxkeylen, recmgr::modereadonly))
      return;
    if (sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      return;
    ok = samplekeys();
  }
  ~Data() {
    if (!path.empty()) recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0);
    if (plain) sqlite3_close(plain);
  }

  // Every 37th record's key 0, shuffled; 1 when there are enough.
  int samplekeys() {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(plain, "SELECT data FROM rmrec WHERE id % 37 = 0 LIMIT ?1", -1, &s,
                           nullptr) != SQLITE_OK)
      return 0;
    sqlite3_bind_int(s, 1, keycount);
    while (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_bytes(s, 0) == anslen) {
      AnswerRecord r;
      std::memcpy(&r, sqlite3_column_blob(s, 0), anslen);
      AnswerKey k;
      std::memcpy(k.name, r.name, namesize);
      std::memcpy(k.uid, r.uid, uidsize);
      k.number = r.number;
      keys.push_back(k);
    }
    sqlite3_finalize(s);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys.size() == size_t(keycount);
  }
};

Data& data() {
  static Data d;
  return d;
}

// The sort image of a key 0 value: name and User-ID bytes, then the number
// most significant byte first with its sign bit flipped.
std::string image0(const AnswerKey& k) {
  std::string s(k.name, namesize);
  s.append(k.uid, uidsize);
  uint16_t n = uint16_t(k.number) ^ 0x8000u;
  s.push_back(char(n >> 8));
  s.push_back(char(n & 0xFF));
  return s;
}

// Skips the benchmark when the answer file is missing; else the data.
Data* ready(benchmark::State& state) {
  Data& d = data();
  if (d.ok) return &d;
  state.SkipWithError("RODAZIR_BENCH_ANSWERS does not name a generated answer file");
  return nullptr;
}

// Get Equal by key 0 with existing keys.
void BM_AnswerGetEqual(benchmark::State& state) {
  Data* d = ready(state);
  if (!d) return;
  AnswerRecord rec;
  size_t i = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    AnswerKey key = d->keys[i++ % keycount];
    uint16_t len = anslen;
    failed += recmgr::call(recmgr::opgetequal, d->pos, &rec, &len, &key, sizeof key, 0) != 0;
    benchmark::DoNotOptimize(rec);
  }
  state.counters["failed"] = double(failed);
}

// Get Greater by key 2 with the User-IDs of the sample.
void BM_AnswerGetGreater(benchmark::State& state) {
  Data* d = ready(state);
  if (!d) return;
  AnswerRecord rec;
  size_t i = 0;
  for (auto _ : state) {
    char key[uidsize];
    std::memcpy(key, d->keys[i++ % keycount].uid, uidsize);
    uint16_t len = anslen;
    benchmark::DoNotOptimize(recmgr::call(recmgr::opgetgreater, d->pos, &rec, &len, key, sizeof key, 2));
    benchmark::DoNotOptimize(rec);
  }
}

// Get Next along key 2, starting again with Get First at the end.
void BM_AnswerGetNext(benchmark::State& state) {
  Data* d = ready(state);
  if (!d) return;
  AnswerRecord rec;
  char key[uidsize] = {};
  uint16_t len = anslen;
  recmgr::call(recmgr::opgetfirst, d->pos, &rec, &len, key, sizeof key, 2);
  for (auto _ : state) {
    len = anslen;
    if (recmgr::call(recmgr::opgetnext, d->pos, &rec, &len, key, sizeof key, 2) != 0) {
      len = anslen;
      recmgr::call(recmgr::opgetfirst, d->pos, &rec, &len, key, sizeof key, 2);
    }
    benchmark::DoNotOptimize(rec);
  }
}

// A prepared statement on the plain connection, or null.
sqlite3_stmt* prepare(Data* d, const char* sql) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v3(d->plain, sql, -1, SQLITE_PREPARE_PERSISTENT, &q, nullptr) != SQLITE_OK)
    return nullptr;
  return q;
}

// Steps q once and copies the record in column col out; 1 when a row came.
int fetch(sqlite3_stmt* q, int col, AnswerRecord* rec) {
  int found = sqlite3_step(q) == SQLITE_ROW;
  if (found) std::memcpy(rec, sqlite3_column_blob(q, col), anslen);
  sqlite3_reset(q);
  return found;
}

// The plain point query: the record whose key 0 image is the key's.
void BM_SqliteAnswerEqual(benchmark::State& state) {
  Data* d = ready(state);
  if (!d) return;
  sqlite3_stmt* q = prepare(d, "SELECT r.data FROM rmidx i JOIN rmrec r ON r.id = i.id"
                               " WHERE i.k = 0 AND i.sk = ?1");
  std::vector<std::string> images;
  for (const AnswerKey& k : d->keys) images.push_back(image0(k));
  AnswerRecord rec;
  size_t i = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    const std::string& im = images[i++ % keycount];
    sqlite3_bind_blob(q, 1, im.data(), int(im.size()), SQLITE_STATIC);
    failed += !fetch(q, 0, &rec);
    benchmark::DoNotOptimize(rec);
  }
  sqlite3_finalize(q);
  state.counters["failed"] = double(failed);
}

// The same point query with all lookups inside one read transaction, as the
// record manager holds them: what SQLite itself costs per lookup.
void BM_SqliteAnswerEqualHeld(benchmark::State& state) {
  Data* d = ready(state);
  if (!d) return;
  sqlite3_exec(d->plain, "BEGIN", nullptr, nullptr, nullptr);
  BM_SqliteAnswerEqual(state);
  sqlite3_exec(d->plain, "COMMIT", nullptr, nullptr, nullptr);
}

// The plain counterpart of Get Greater on key 2.
void BM_SqliteAnswerGreater(benchmark::State& state) {
  Data* d = ready(state);
  if (!d) return;
  sqlite3_stmt* q = prepare(d, "SELECT r.data FROM rmidx i JOIN rmrec r ON r.id = i.id"
                               " WHERE i.k = 2 AND i.sk > ?1 ORDER BY i.sk, i.seq LIMIT 1");
  AnswerRecord rec;
  size_t i = 0;
  for (auto _ : state) {
    sqlite3_bind_blob(q, 1, d->keys[i++ % keycount].uid, uidsize, SQLITE_STATIC);
    benchmark::DoNotOptimize(fetch(q, 0, &rec));
  }
  sqlite3_finalize(q);
}

// The plain counterpart of Get Next on key 2: the entry after the last one.
void BM_SqliteAnswerNext(benchmark::State& state) {
  Data* d = ready(state);
  if (!d) return;
  sqlite3_stmt* q = prepare(d, "SELECT i.sk, i.seq, r.data FROM rmidx i JOIN rmrec r ON r.id = i.id"
                               " WHERE i.k = 2 AND (i.sk, i.seq) > (?1, ?2)"
                               " ORDER BY i.sk, i.seq LIMIT 1");
  std::string sk;
  int64_t seq = -1;
  AnswerRecord rec;
  for (auto _ : state) {
    sqlite3_bind_blob(q, 1, sk.data(), int(sk.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(q, 2, seq);
    if (sqlite3_step(q) == SQLITE_ROW) {
      sk.assign(static_cast<const char*>(sqlite3_column_blob(q, 0)), size_t(sqlite3_column_bytes(q, 0)));
      seq = sqlite3_column_int64(q, 1);
      std::memcpy(&rec, sqlite3_column_blob(q, 2), anslen);
    } else {
      sk.clear();
      seq = -1;
    }
    sqlite3_reset(q);
    benchmark::DoNotOptimize(rec);
  }
  sqlite3_finalize(q);
}

BENCHMARK(BM_AnswerGetEqual);
BENCHMARK(BM_SqliteAnswerEqual);
BENCHMARK(BM_SqliteAnswerEqualHeld);
BENCHMARK(BM_AnswerGetNext);
BENCHMARK(BM_SqliteAnswerNext);
BENCHMARK(BM_AnswerGetGreater);
BENCHMARK(BM_SqliteAnswerGreater);

}  // namespace

BENCHMARK_MAIN();
