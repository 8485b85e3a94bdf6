// Another process writes the file while this one reads it: reads see either
// the file before or after each write, or a locked status, never damage.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

constexpr int writes = 150;

// The writer: inserts numbered records one transaction each; exit 0 when all
// were stored.
int writer(const std::string& path) {
  RmFile f;
  if (f.open(path) != 0) return 1;
  for (int i = 0; i < writes; i++) {
    std::string rec = rmtest::le(i + 1000, 4);
    int st;
    while ((st = f.insert(rec)) == 84) usleep(1000);
    if (st != 0) return 2;
  }
  return f.close() == 0 ? 0 : 3;
}

TEST(Concurrency, ReadsWhileAnotherProcessWritesSeeOnlyWholeStates) {
  testcommon::TempDir dir;
  std::string path = dir.file("c.dat");
  {
    RmFile f;
    ASSERT_EQ(f.make(path, rmtest::createbuffer(8, 512, {{{1, 4, 0, ktunsigned}}})), 0);
    ASSERT_EQ(f.insert(rmtest::le(1, 4)), 0);
  }
  pid_t pid = fork();
  if (pid == 0) _exit(writer(path));
  RmFile r;
  int st = 85;
  while (st == 85) st = r.open(path, modereadonly);
  ASSERT_EQ(st, 0);
  int walks = 0, locked = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    // Each walk meets the records in key order, each once.
    int64_t last = -1;
    int end = 0;
    for (end = r.get(opgetfirst, 0); end == 0; end = r.get(opgetnext, 0)) {
      int64_t v = static_cast<uint8_t>(r.rec[0]) | (static_cast<uint8_t>(r.rec[1]) << 8);
      ASSERT_GT(v, last);
      last = v;
    }
    ASSERT_TRUE(end == 9 || end == 84) << end;
    locked += end == 84;
    walks++;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string stat;
  ASSERT_EQ(r.stat(stat), 0);
  EXPECT_EQ(static_cast<uint8_t>(stat[6]) | (static_cast<uint8_t>(stat[7]) << 8), writes + 1);
  EXPECT_GT(walks, 0);
  RecordProperty("walks", walks);
  RecordProperty("locked", locked);
}

}  // namespace
