// Measures the memory a legacy file takes when the engine serves it: writes a
// large generated file, or opens one, walks it and prints the peak resident
// size beside the file size. Not a test; run by hand:
//   recmgr_legacy_peak write 6 200000 BIG.DAT
//   recmgr_legacy_peak open BIG.DAT
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recmgr/codes.h"
#include "recmgr/legacy/legacy.h"
#include "recmgr/recmgr.h"
#include "tests/legacy/fixtures.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

// Peak resident size of this process in KiB.
long peakkib() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// Current resident size of this process in KiB.
long nowkib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Writes a sample file of n records (variable tails, every fourth deleted).
int writebig(int form, size_t n, const char* path) {
  legacygen::Plan s = legacytest::sampleplan(form, 4096, true, n);
  lhtest::writefile(path, legacygen::build(s).bytes);
  return 0;
}

// Opens the file, steps through it and walks key 1; prints the figures.
int openbig(const char* path) {
  struct stat sb {};
  if (stat(path, &sb) != 0) return std::perror(path), 1;
  long before = peakkib();
  if (std::getenv("PEAK_READONLY")) {
    // Only the reader, for comparison.
    legacy::File lf;
    std::string why;
    auto r0 = std::chrono::steady_clock::now();
    int rs = legacy::read(path, lf, why);
    auto r1 = std::chrono::steady_clock::now();
    std::printf("reader alone: status %d, %.0f ms, peak %ld KiB\n", rs,
                std::chrono::duration<double, std::milli>(r1 - r0).count(), peakkib());
    return 0;
  }
  uint8_t pos[recmgr::posblocksize] = {};
  std::string name = path;
  auto t0 = std::chrono::steady_clock::now();
  int st = recmgr::call(recmgr::opopen, pos, nullptr, nullptr, name.data(), int(name.size() + 1), -2);
  auto t1 = std::chrono::steady_clock::now();
  if (st) return std::printf("open status %d\n", st), 1;
  std::string rec(65535, '\0'), key(255, '\0');
  long steps = 0, gets = 0;
  uint16_t len = 0;
  auto call = [&](int op, int k) { return len = 65535, recmgr::call(op, pos, rec.data(), &len, key.data(), 255, k); };
  for (st = call(recmgr::opstepfirst, 0); st == 0; st = call(recmgr::opstepnext, 0)) steps++;
  for (st = call(recmgr::opgetfirst, 1); st == 0; st = call(recmgr::opgetnext, 1)) gets++;
  double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  std::printf("file %lld bytes, %ld records stepped, %ld along key 1, open %.0f ms\n",
              static_cast<long long>(sb.st_size), steps, gets, ms);
  std::printf("resident after the walks: %ld KiB\n", nowkib());
  std::printf("peak resident: %ld KiB before open, %ld KiB after (%.2f x the file size)\n", before,
              peakkib(), (peakkib() - before) * 1024.0 / static_cast<double>(sb.st_size));
  return 0;
}

}  // namespace

// write FORM N PATH | open PATH
int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "write") == 0)
    return writebig(std::atoi(argv[2]), std::strtoul(argv[3], nullptr, 10), argv[4]);
  if (argc == 3 && std::strcmp(argv[1], "open") == 0) return openbig(argv[2]);
  std::fprintf(stderr, "usage: recmgr_legacy_peak write FORM N PATH | open PATH\n");
  return 2;
}
