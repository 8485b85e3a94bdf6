// Reading never changes a record file: read-only opens, read-only files and
// read-only directories leave every byte and every directory entry as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

constexpr uid_t nobody = 65534;

// Every entry of a directory with its bytes, mode and modification time.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  return testcommon::snapshot(dir, testcommon::Keep::modeandtime);
}

// A record file with a few records.
void makefile(const std::string& path) {
  RmFile f;
  ASSERT_EQ(f.make(path, rmtest::createbuffer(16, 512, {{{1, 8, kfdup | kfmod, ktstring}}})), 0);
  for (const char* v : {"pear", "apple", "fig"}) ASSERT_EQ(f.insert(v), 0);
}

// Reads the file in every way and tries a write; returns 0 when every status
// was as expected, else the number of the first unexpected one.
int readall(const std::string& path, int mode) {
  RmFile f;
  if (f.open(path, mode) != 0) return 1;
  if (rmtest::walk(f, 0, opgetfirst, opgetnext, 0) != "afp") return 2;
  if (f.get(opgetequal, 0, "fig") != 0 || f.get(opgetfirst + keyonlybias, 0) != 0) return 3;
  if (f.step(opstepfirst) != 0 || f.step(opsteplast) != 0) return 4;
  std::string st;
  if (f.stat(st) != 0) return 5;
  if (f.insert("kiwi") != 46) return 6;
  if (f.close() != 0) return 7;
  return 0;
}

// Runs readall in a child process, as an unprivileged user when running as
// root (root may write anything, which would hide what is tested).
int readasuser(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(100);
    _exit(readall(path, modenormal));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(ReadOnly, ReadOnlyModeLeavesTheDirectoryUnchanged) {
  testcommon::TempDir dir;
  makefile(dir.file("r.dat"));
  auto before = snapshot(dir.path());
  EXPECT_EQ(readall(dir.file("r.dat"), modereadonly), 0);
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(ReadOnly, ReadOnlyFilesAndDirectoriesCanBeReadAndStayUnchanged) {
  const struct { mode_t dirmode, filemode; } cases[] = {
      {0555, 0444},  // read-only directory and file (as on read-only media)
      {0555, 0666},  // read-only directory, writable file
      {0777, 0444},  // read-only file in a writable directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.dirmode << " " << c.filemode);
    testcommon::TempDir dir;
    makefile(dir.file("r.dat"));
    ASSERT_EQ(chmod(dir.file("r.dat").c_str(), c.filemode), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), c.dirmode), 0);
    auto before = snapshot(dir.path());
    EXPECT_EQ(readasuser(dir.file("r.dat")), 0);
    EXPECT_EQ(snapshot(dir.path()), before);
    chmod(dir.path().c_str(), 0755);
  }
}

}  // namespace
