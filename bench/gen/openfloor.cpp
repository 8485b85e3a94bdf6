// openfloor: the start-up floor of a report program. Opens the five record
// files read-only, reads one record of each in a read transaction (schema
// loaded, first pages in), and exits. bench/run times it as the least any
// report run can take.
//
// openfloor --costs FILE: prints "page_us U memory_gbps G": the time of one
// 4096-byte page read from FILE at random places (from the page cache, as a
// report reads its pages when the file was read before) and the speed of a
// large memory copy, the two costs of the physical-limit rows.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "pqrecords/layouts.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int costs(const char* file) {
  int fd = open(file, O_RDONLY);
  if (fd < 0) return 1;
  off_t pages = lseek(fd, 0, SEEK_END) / 4096;
  if (pages <= 0) return 1;
  std::vector<char> page(4096);
  constexpr int reads = 20000;
  double pageus = 0;
  for (int pass = 0; pass < 2; pass++) {  // the first pass brings the pages in
    std::mt19937_64 rng(1);
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < reads; i++)
      if (pread(fd, page.data(), page.size(), off_t(rng() % uint64_t(pages)) * 4096) < 0) return 1;
    pageus = seconds(t) * 1e6 / reads;
  }
  close(fd);
  // 2 x 32 MiB: beyond the caches, and within bench/run's own memory bound.
  constexpr int copies = 16;
  std::vector<char> a(32 << 20, 1), b(32 << 20, 0);
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < copies; i++) std::memcpy(b.data(), a.data(), a.size()), a[size_t(i)] = b[size_t(i + 1)];
  double gbps = copies * double(a.size()) / seconds(t) / 1e9;
  std::printf("page_us %.3f memory_gbps %.2f\n", pageus, gbps);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--costs") == 0) return costs(argv[2]);
  for (const char* file : {compname, defname, questname, ansname, tallyname}) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT data FROM rmrec LIMIT 1", -1, &q, nullptr) != SQLITE_OK) return 1;
    sqlite3_step(q);
    sqlite3_finalize(q);
    sqlite3_close(db);
  }
  return 0;
}
