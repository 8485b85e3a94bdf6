// Benchmark helper (not a test): writes the record files of a data set in a
// legacy form with the tests' legacy writer, and times the engine's Open of
// a file.
//   legacyconv convert SRCDIR DSTDIR FORM   FORM: 5 (pre-6), 600 or 610 (6.x)
//   legacyconv open FILE N                  median microseconds of N Open+Close
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

const char* const names[] = {"qorpnqs2.dat", "qorpnqp2.dat", "qorpnqq2.dat", "qorpnqa2.dat", "qorpnqt2.dat"};

// Converts the five files of src into dst in the given form.
int convert(const std::string& src, const std::string& dst, int form) {
  mkdir(dst.c_str(), 0777);
  for (const char* n : names) {
    legacygen::Plan s = lhtest::planfromfile(src + "/" + n, form == 5 ? 5 : 6);
    if (form != 5) s.version = form == 610 ? 0x0610 : 0x0600;
    lhtest::writefile(dst + "/" + n, legacygen::build(s).bytes);
    std::printf("%s: %zu records\n", n, s.records.size());
  }
  return 0;
}

// Median time of n Opens (each followed by Close) of path, in microseconds.
int timeopen(const char* path, int n) {
  std::vector<double> us;
  std::string name = path;
  for (int i = 0; i < n; i++) {
    uint8_t pos[recmgr::posblocksize] = {};
    auto t0 = std::chrono::steady_clock::now();
    int st = recmgr::call(recmgr::opopen, pos, nullptr, nullptr, name.data(), int(name.size() + 1),
                          recmgr::modereadonly);
    auto t1 = std::chrono::steady_clock::now();
    if (st) return std::fprintf(stderr, "legacyconv: open status %d\n", st), 1;
    uint16_t len = 0;
    recmgr::call(recmgr::opclose, pos, nullptr, &len, nullptr, 0, 0);
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(us.begin(), us.end());
  std::printf("%.1f\n", us[us.size() / 2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && !std::strcmp(argv[1], "convert")) return convert(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 4 && !std::strcmp(argv[1], "open")) return timeopen(argv[2], std::max(1, std::atoi(argv[3])));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "legacyconv: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: legacyconv convert SRCDIR DSTDIR 5|600|610 | open FILE N\n");
  return 2;
}
