// Benchmark helper (not a test): writes the record files of a data set in a
// legacy form with the tests' legacy writer, page by page from records
// spooled to disk (its memory does not grow with the files), and times the
// engine's Open of a file.
//   legacyconv convert SRCDIR DSTDIR FORM   FORM: 5 (pre-6), 600 or 610 (6.x)
//   legacyconv open FILE N                  median microseconds of N Open+Close
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

const char* const names[] = {"qorpnqs2.dat", "qorpnqp2.dat", "qorpnqq2.dat", "qorpnqa2.dat", "qorpnqt2.dat"};

// The records of a file spooled to a scratch file beside the output and read
// back by number, so that a file of any size is converted in little memory.
class Spool : public legacygen::RecordSource {
 public:
  explicit Spool(const std::string& path) : path_(path), fd_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)) {
    if (fd_ < 0) throw std::runtime_error("cannot create " + path);
    at_.push_back(0);
  }
  ~Spool() override { close(fd_), unlink(path_.c_str()); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void add(const std::string& rec) {
    if (pwrite(fd_, rec.data(), rec.size(), static_cast<off_t>(at_.back())) != static_cast<ssize_t>(rec.size()))
      throw std::runtime_error("cannot write " + path_);
    at_.push_back(at_.back() + rec.size());
  }
  size_t count() const override { return at_.size() - 1; }
  std::string get(size_t i) const override {
    std::string rec(at_.at(i + 1) - at_[i], '\0');
    if (pread(fd_, rec.data(), rec.size(), static_cast<off_t>(at_[i])) != static_cast<ssize_t>(rec.size()))
      throw std::runtime_error("cannot read " + path_);
    return rec;
  }

 private:
  std::string path_;
  int fd_;
  std::vector<uint64_t> at_;  // where each record starts, and the end
};

// Writes the file the plan describes to path page by page (through path.part,
// renamed when whole, so that a stopped conversion leaves no file that looks done).
void writestreamed(const legacygen::Plan& s, const std::string& path) {
  std::string part = path + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + part);
  bool ok = true;
  try {
    legacygen::write(s, [&](const std::string& page) { ok = ok && std::fwrite(page.data(), 1, page.size(), f) == page.size(); });
  } catch (...) {
    std::fclose(f);
    throw;
  }
  if (std::fclose(f) != 0 || !ok || std::rename(part.c_str(), path.c_str()) != 0)
    throw std::runtime_error("cannot write " + path);
}

// Converts the five files of src into dst in the given form.
int convert(const std::string& src, const std::string& dst, int form) {
  mkdir(dst.c_str(), 0777);
  for (const char* n : names) {
    Spool spool(dst + "/" + n + ".records");
    legacygen::Plan s = lhtest::planfromfile(src + "/" + n, form == 5 ? 5 : 6, [&](const std::string& rec) { spool.add(rec); });
    if (form != 5) s.version = form == 610 ? 0x0610 : 0x0600;
    s.source = &spool;
    writestreamed(s, dst + "/" + n);
    std::printf("%s: %zu records\n", n, spool.count());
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
