// A run whose last step, putting the finished file in place of the old one,
// fails: the old file stays as it was and no temporary file is left beside
// it. The rename is made to fail by an immutable old file (a rename onto it
// is refused, while the folder still takes new names).
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// Sets or clears the immutable flag of path; false when the file system or
// the user's rights do not allow it.
bool immutable(const std::string& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

TEST(OutputFailure, AFailedFinalRenameLeavesNoTemporaryFile) {
  testcommon::TempDir dir;
  dir.write("d.des", std::string(desc40));
  ASSERT_EQ(rfutil({"create", "d.dat", "d.des"}, dir.path()).status, 0);
  dir.write("two.seq", seqof({record40("ALPHA", 1, ""), record40("BETA", 2, "")}));
  ASSERT_EQ(rfutil({"load", "two.seq", "d.dat"}, dir.path()).status, 0);
  for (const char* out : {"out.seq", "out.des"}) {
    SCOPED_TRACE(out);
    dir.write(out, "old");
    if (!immutable(dir.file(out), true)) GTEST_SKIP() << "no immutable files here (needs root and a file system that has them)";
    auto r = std::string(out) == "out.seq" ? rfutil({"save", "d.dat", out}, dir.path())
                                          : rfutil({"describe", "d.dat", out}, dir.path());
    immutable(dir.file(out), false);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
    EXPECT_EQ(dir.read(out), "old");
    for (const auto& e : snapshot(dir.path()))
      EXPECT_EQ(e.first.find(".rfutil-"), std::string::npos) << e.first << " left behind";
  }
}

}  // namespace
