// The careful writer on real files: what a failure leaves (the old file and
// nothing beside it), what a commit leaves (the new bytes with the old mode),
// FIFOs opened without waiting, links of another user refused, and the
// bounded whole-file read.
#include "safefile/safefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "tests/common/tempdir.h"

namespace {

// Writes text to the output's descriptor.
void put(const safefile::Output& out, const std::string& text) {
  ASSERT_EQ(safefile::writeall(out.fd(), text.data(), text.size()), 0);
}

TEST(safefile_Output, AFailureLeavesTheOldFileAndNothingBesideIt) {
  testcommon::TempDir dir;
  std::string path = dir.write("report.txt", "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  for (int how : {0, 1}) {  // dropped, or given up by its destructor
    SCOPED_TRACE(how);
    auto out = std::make_unique<safefile::Output>();
    ASSERT_EQ(out->open(path), 0);
    put(*out, "new, and not whole");
    EXPECT_EQ(testcommon::snapshot(dir.path()).size(), 2u);  // the report beside the old one
    if (how == 0) out->drop();
    out.reset();
    auto now = testcommon::snapshot(dir.path());
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now.begin()->second, "old");
  }
  safefile::Output out;
  ASSERT_EQ(out.open(path), 0);
  EXPECT_FALSE(out.inplace());
  put(out, "new");
  ASSERT_EQ(out.commit(), 0);
  auto now = testcommon::snapshot(dir.path());
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now.begin()->second, "new");
  struct stat sb;
  ASSERT_EQ(stat(path.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 07777, 0640u);
}

// A FIFO put at the name is opened without waiting: with no reader the open
// fails at once; with one, the bytes reach it.
TEST(safefile_Output, AFifoIsOpenedWithoutWaiting) {
  testcommon::TempDir dir;
  std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  safefile::Output none;
  EXPECT_EQ(none.open(fifo), ENXIO);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  safefile::Output out;
  ASSERT_EQ(out.open(fifo), 0);
  EXPECT_TRUE(out.inplace());
  put(out, "through");
  ASSERT_EQ(out.commit(), 0);
  char buf[16] = {};
  EXPECT_EQ(read(reader, buf, sizeof buf), 7);
  EXPECT_EQ(std::string(buf), "through");
  close(reader);
  struct stat sb;
  ASSERT_EQ(lstat(fifo.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
}

// A link of this user is written through; one another user put in the
// folder is refused and its target left alone.
TEST(safefile_Output, ALinkIsFollowedOnlyWhenItIsTrusted) {
  testcommon::TempDir dir;
  std::string target = dir.write("target", "target");
  std::string link = dir.file("link");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  {
    safefile::Output out;
    ASSERT_EQ(out.open(link), 0);
    EXPECT_TRUE(out.inplace());
    put(out, "written");
    ASSERT_EQ(out.commit(), 0);
  }
  EXPECT_EQ(dir.read("target"), "written");
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  safefile::Output out;
  EXPECT_EQ(out.open(link), EPERM);
  EXPECT_EQ(dir.read("target"), "written");
}

// A private build folder dropped takes everything built in it along.
TEST(safefile_Folder, DropRemovesWhatWasBuilt) {
  testcommon::TempDir dir;
  dir.write("new.dat", "old");
  auto before = testcommon::snapshot(dir.path());
  safefile::Folder f;
  ASSERT_EQ(f.open(dir.file("new.dat")), 0);
  for (const char* tail : {"", "-journal"}) {
    int fd = open((f.inner() + tail).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << f.inner();
    close(fd);
  }
  f.drop();
  EXPECT_EQ(testcommon::snapshot(dir.path()), before);
  safefile::Folder made;
  ASSERT_EQ(made.open(dir.file("new.dat")), 0);
  int fd = open(made.inner().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "built", 5), 5);
  close(fd);
  ASSERT_EQ(made.commit(), 0);
  auto now = testcommon::snapshot(dir.path());
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now.begin()->second, "built");
}

TEST(safefile_Read, ABoundRefusesWhatIsLarger) {
  testcommon::TempDir dir;
  std::string bytes;
  EXPECT_EQ(safefile::readbounded(dir.write("small", "abc"), 3, bytes), 0);
  EXPECT_EQ(bytes, "abc");
  EXPECT_EQ(safefile::readbounded(dir.file("small"), 2, bytes), EFBIG);
  EXPECT_EQ(bytes, "");
  std::string big = dir.write("big", "");
  ASSERT_EQ(truncate(big.c_str(), off_t(8) << 30), 0);  // sparse: 8 GiB of nothing
  EXPECT_EQ(safefile::readbounded(big, 1 << 20, bytes), EFBIG);
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  EXPECT_EQ(safefile::readbounded(dir.file("pipe"), 1 << 20, bytes), ENXIO);  // no wait for a writer
  EXPECT_EQ(safefile::readbounded(dir.file("missing"), 1 << 20, bytes), ENOENT);
}

}  // namespace
