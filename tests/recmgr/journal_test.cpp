// A change a writer left unfinished (the process ended inside a transaction
// whose pages had already reached the file): the next Open of an opener that
// may write rolls it back, even a read-only Open; and a file created at the
// name after the old one was deleted by hand never takes the old journal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

const std::string layout = rmtest::createbuffer(200, 4096, {{{1, 8, 0, ktstring}}});

// An 8-byte key, then filler to the record length.
std::string record(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "%08d", n);
  return std::string(key, 8) + std::string(192, 'r');
}

bool exists(const std::string& path) {
  struct stat sb;
  return lstat(path.c_str(), &sb) == 0;
}

// The file with two committed records, then a child that inserts enough
// records in a transaction for pages to be written before the commit, and
// ends without committing: its journal stays beside the file.
void interrupted(const std::string& path) {
  {
    RmFile f;
    ASSERT_EQ(f.make(path, layout), 0);
    ASSERT_EQ(f.insert(record(1)), 0);
    ASSERT_EQ(f.insert(record(2)), 0);
  }
  pid_t pid = fork();
  if (pid == 0) {
    RmFile f;
    if (f.open(path) != 0 || f.raw(opbegin, nullptr, nullptr, nullptr, 0, 0) != 0) _exit(1);
    for (int n = 3; n < 30000; n++)
      if (f.insert(record(n)) != 0) _exit(2);
    _exit(0);  // no End, no Close: as a killed process
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;
  ASSERT_TRUE(exists(path + "-journal"));
}

// The records of key 0, in order.
std::string keys(RmFile& f) {
  std::string out;
  for (int st = f.get(opgetfirst, 0); st == 0; st = f.get(opgetnext, 0)) out += f.rec.substr(0, 8) + " ";
  return out;
}

TEST(Journal, AReadOnlyOpenByAnOwnerRollsTheChangeBack) {
  testcommon::TempDir dir;
  std::string path = dir.file("f.dat");
  ASSERT_NO_FATAL_FAILURE(interrupted(path));
  RmFile f;
  ASSERT_EQ(f.open(path, modereadonly), 0);
  EXPECT_EQ(keys(f), "00000001 00000002 ");
  EXPECT_FALSE(exists(path + "-journal"));
}

TEST(Journal, AFileCreatedAfterTheOldOneWasDeletedIsEmpty) {
  testcommon::TempDir dir;
  std::string path = dir.file("f.dat");
  ASSERT_NO_FATAL_FAILURE(interrupted(path));
  ASSERT_EQ(unlink(path.c_str()), 0);
  dir.write("f.dat-wal", "left over");
  dir.write("f.dat-shm", "left over");
  RmFile f;
  ASSERT_EQ(f.make(path, layout), 0);
  EXPECT_EQ(keys(f), "");
  EXPECT_EQ(f.insert(record(7)), 0);
  EXPECT_EQ(keys(f), "00000007 ");
  for (const char* side : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(exists(path + side)) << side;
}

// An opener that may not write reads the committed state from a private copy
// also when it reaches the file through a link: the journal is looked for
// beside the file the link leads to, where the storage library keeps it.
TEST(Journal, AReaderWhoMayNotWriteReadsThroughALinkTheCommittedState) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  testcommon::TempDir dir, tmp;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  std::string path = dir.file("real/f.dat");
  ASSERT_NO_FATAL_FAILURE(interrupted(path));
  ASSERT_EQ(symlink(path.c_str(), dir.file("link.dat").c_str()), 0);
  for (const std::string& d : {dir.path(), tmp.path()}) ASSERT_EQ(chmod(d.c_str(), 0777), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", tmp.path().c_str(), 1);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    RmFile f;
    int st = f.open(dir.file("link.dat"), modereadonly);
    if (st != 0) _exit(st);
    _exit(keys(f) == "00000001 00000002 " ? 0 : 101);
  }
  int ws = 0;
  ASSERT_EQ(waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 0);  // the Open's status, 101 for other records
  EXPECT_TRUE(exists(path + "-journal"));  // the board's files as they were
}

}  // namespace
