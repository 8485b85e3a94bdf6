// Consecutive reads share one read transaction per file. Another process's
// write must still get through: after idle(), while this process keeps
// reading, and when this process writes through another handle.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"

namespace {

using namespace recmgr;

constexpr int reclen = 8;

// An open record file of 8-byte records keyed by their first 4 bytes.
struct File {
  uint8_t pos[posblocksize] = {};
  uint8_t rec[reclen] = {};
  File(const std::string& path, int mode) {
    std::string name = path;
    status = call(opopen, pos, nullptr, nullptr, name.data(), 255, mode);
  }
  ~File() { call(opclose, pos, nullptr, nullptr, nullptr, 0, 0); }
  // Get Equal of the record numbered n.
  int find(uint32_t n) {
    uint8_t key[255] = {};
    std::memcpy(key, &n, 4);
    uint16_t len = reclen;
    return call(opgetequal, pos, rec, &len, key, 255, 0);
  }
  // Inserts the record numbered n.
  int insert(uint32_t n) {
    uint8_t r[reclen] = {}, key[255] = {};
    std::memcpy(r, &n, 4);
    uint16_t len = reclen;
    return call(opinsert, pos, r, &len, key, 255, 0);
  }
  int status = 0;
};

// Creates the file with the records 1 to 3.
void makefile(const std::string& path) {
  uint8_t create[32] = {};
  create[0] = reclen;
  create[3] = 512 >> 8;
  create[4] = 1;
  create[16] = 1;                   // position 1
  create[18] = 4;                   // length 4
  create[20] = uint8_t(kfext);      // flags
  create[21] = uint8_t(kfext >> 8);
  create[26] = ktunsigned;
  uint16_t len = sizeof create;
  std::string name = path;
  uint8_t p[posblocksize] = {};
  ASSERT_EQ(call(opcreate, p, create, &len, name.data(), 255, 0), 0);
  File f(path, modenormal);
  ASSERT_EQ(f.status, 0);
  for (uint32_t n = 1; n <= 3; n++) ASSERT_EQ(f.insert(n), 0);
}

// Runs a writer process inserting record n; its exit status (0 inserted).
pid_t startwriter(const std::string& path, uint32_t n) {
  pid_t pid = fork();
  if (pid == 0) {
    File w(path, modenormal);
    _exit(w.status != 0 ? 10 : w.insert(n) == 0 ? 0 : 11);
  }
  return pid;
}

// The exit status of a finished child, -1 when it did not exit normally.
int exitstatus(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st)) return -1;
  return WEXITSTATUS(st);
}

TEST(HeldRead, AfterIdleAnotherProcessWritesAndTheReaderSeesIt) {
  testcommon::TempDir dir;
  std::string path = dir.file("h.dat");
  makefile(path);
  File r(path, modereadonly);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.find(2), 0);
  idle();
  EXPECT_EQ(exitstatus(startwriter(path, 7)), 0);
  EXPECT_EQ(r.find(7), 0);
}

TEST(HeldRead, AWriterGetsThroughWhileTheReaderKeepsReading) {
  testcommon::TempDir dir;
  std::string path = dir.file("h.dat");
  makefile(path);
  File r(path, modereadonly);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.find(1), 0);
  pid_t pid = startwriter(path, 9);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int found = 0, st = 0;
  while (!found && std::chrono::steady_clock::now() < until) {
    st = r.find(9);
    found = st == 0;
    ASSERT_TRUE(st == 0 || st == stnotfound || st == streclocked || st == stfilelocked) << st;
  }
  EXPECT_EQ(exitstatus(pid), 0);
  EXPECT_TRUE(found);
}

TEST(HeldRead, AWriteThroughAnotherHandleOfThisProcessIsNotBlocked) {
  testcommon::TempDir dir;
  std::string path = dir.file("h.dat");
  makefile(path);
  File r(path, modereadonly);
  File w(path, modenormal);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(w.status, 0);
  ASSERT_EQ(r.find(3), 0);
  EXPECT_EQ(w.insert(5), 0);
  EXPECT_EQ(r.find(5), 0);
}

// A write to another file keeps the read held on this one (a copy reads one
// file and writes another), but not past the hold's limit: while this process
// only writes file b, another process's write to file a gets through.
TEST(HeldRead, WritesToAnotherFileEndAHoldPastItsLimit) {
  testcommon::TempDir dir;
  std::string a = dir.file("a.dat"), b = dir.file("b.dat");
  makefile(a);
  makefile(b);
  File r(a, modereadonly);
  File w(b, modenormal);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(w.status, 0);
  ASSERT_EQ(r.find(1), 0);
  pid_t pid = startwriter(a, 9);
  int st = 0, done = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (uint32_t n = 100; !done && std::chrono::steady_clock::now() < until; n++) {
    ASSERT_EQ(w.insert(n), 0);
    done = waitpid(pid, &st, WNOHANG) == pid;
  }
  ASSERT_TRUE(done);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);  // 11: the insert met this process's lock
  idle();
  EXPECT_EQ(r.find(9), 0);
}

}  // namespace
