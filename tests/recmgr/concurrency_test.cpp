// Another process writes the file while this one reads it: reads see either
// the file before or after each write, or a locked status, never damage.
// The two processes take turns through pipes, so that every write happens
// while a walk of the reader is under way, whatever the machine's speed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

constexpr int writes = 150;

int txn(int op) { return recmgr::call(op, nullptr, nullptr, nullptr, nullptr, 0, 0); }

// The writer: for each go byte, inserts the next numbered record in a
// transaction, says 'w' once the record is written but not committed, ends
// the transaction and says 'c'. A commit refused for a lock held too long is
// made again on its own (a few times: a reader that never lets go makes the
// test fail, not hang). Exit 0 when all were stored.
int writer(const std::string& path, int go, int told) {
  RmFile f;
  if (f.open(path) != 0) return 1;
  for (int i = 0; i < writes; i++) {
    char c = 0;
    if (read(go, &c, 1) != 1) return 4;
    std::string rec = rmtest::le(i + 1000, 4);
    if (txn(opbegin) != 0 || f.insert(rec) != 0) return 2;
    if (write(told, "w", 1) != 1) return 5;
    if (txn(opend) != 0) {
      int st = 84;
      for (int tries = 0; tries < 3 && (st == 84 || st == 85); tries++) st = f.insert(rec);
      if (st != 0) return 3;
    }
    if (write(told, "c", 1) != 1) return 5;
  }
  return f.close() == 0 ? 0 : 6;
}

// Walks key 0 from the record the buffer holds; the records must come in
// increasing order. Returns the end status; *count gets the records met.
int walkrest(RmFile& r, int first, int* count) {
  int64_t last = -1;
  int end = first;
  *count = 0;
  for (; end == 0; end = r.get(opgetnext, 0)) {
    int64_t v = static_cast<uint8_t>(r.rec[0]) | (static_cast<uint8_t>(r.rec[1]) << 8);
    EXPECT_GT(v, last);
    last = v;
    ++*count;
  }
  return end;
}

TEST(Concurrency, ReadsWhileAnotherProcessWritesSeeOnlyWholeStates) {
  testcommon::TempDir dir;
  std::string path = dir.file("c.dat");
  {
    RmFile f;
    ASSERT_EQ(f.make(path, rmtest::createbuffer(8, 512, {{{1, 4, 0, ktunsigned}}})), 0);
    ASSERT_EQ(f.insert(rmtest::le(1, 4)), 0);
  }
  int go[2], told[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(told), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(go[1]);
    close(told[0]);
    _exit(writer(path, go[0], told[1]));
  }
  close(go[0]);
  close(told[1]);
  RmFile r;
  ASSERT_EQ(r.open(path, modereadonly), 0);
  int locked = 0, sawnew = 0;
  for (int i = 0; i < writes && !HasFailure(); i++) {
    // A walk begun on state i, the writer's record written meanwhile.
    int first = r.get(opgetfirst, 0);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    char c = 0;
    ASSERT_EQ(read(told[0], &c, 1), 1);
    ASSERT_EQ(c, 'w');
    int count = 0;
    int end = walkrest(r, first, &count);
    ASSERT_TRUE(end == 9 || end == 84) << end;
    locked += end == 84;
    // The walk saw the state before the write or the state after it.
    if (end == 9) {
      EXPECT_TRUE(count == i + 1 || count == i + 2) << i << ": " << count;
    }
    sawnew += end == 9 && count == i + 2;
    // The reader's held read ends before it waits, as the program's does.
    recmgr::idle();
    ASSERT_EQ(read(told[0], &c, 1), 1);
    ASSERT_EQ(c, 'c');
    // Once committed, a whole walk sees the new state.
    end = walkrest(r, r.get(opgetfirst, 0), &count);
    ASSERT_EQ(end, 9);
    EXPECT_EQ(count, i + 2);
    recmgr::idle();
  }
  close(go[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(told[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string stat;
  ASSERT_EQ(r.stat(stat), 0);
  EXPECT_EQ(static_cast<uint8_t>(stat[6]) | (static_cast<uint8_t>(stat[7]) << 8), writes + 1);
  RecordProperty("locked", locked);
  RecordProperty("sawnew", sawnew);
}

}  // namespace
