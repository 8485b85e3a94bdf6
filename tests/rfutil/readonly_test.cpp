// A record file on a read-only file in a read-only directory can be saved and
// shown, and comes out byte for byte unchanged with no side files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// SMITH is loaded before ADAMS although ADAMS sorts first by name, so the saved order {loaded[1],
// loaded[0]} can only come from reading through the key and not from the order of loading.
const std::vector<std::string> loaded = {record40("SMITH", 5, "s"), record40("ADAMS", 1, "a")};

class ReadOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(dir.file("ro").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0777), 0);
    // The mode given to mkdir is cut by the umask. This chmod sets the full 0777, so that uid
    // 65534 can create its output files in out/.
    chmod(dir.file("out").c_str(), 0777);
    dir.write("data.des", desc40);
    dir.write("data.seq", seqof(loaded));
    ASSERT_EQ(rfutil({"create", "ro/data.dat", "data.des"}, dir.path()).status, 0);
    ASSERT_EQ(rfutil({"load", "data.seq", "ro/data.dat"}, dir.path()).status, 0);
    // The write bits go away after create and load, which both have to write below ro/.
    chmod(dir.file("ro/data.dat").c_str(), 0444);
    chmod(dir.file("ro").c_str(), 0555);
    chmod(dir.path().c_str(), 0755);
  }
  // Deleting data.dat needs write permission on its directory, not on the file. The bit is put
  // back here because TearDown runs before the member dir is destroyed.
  void TearDown() override { chmod(dir.file("ro").c_str(), 0755); }
  // Runs rfutil as another user when root can hand over to one, else as is.
  testcommon::ProcessResult run(const std::vector<std::string>& args, bool asnobody) {
    if (!asnobody) return rfutil(args, dir.path());
    // Clearing the supplementary groups matters as well as the two ids: a group kept from root
    // could still grant access to the file.
    std::vector<std::string> argv{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                  RODAZIR_BIN_DIR "/rfutil"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testcommon::runprocess(argv, dir.path());
  }
  // Saves and shows the file and checks nothing below ro/ changed.
  void readwithout(bool asnobody) {
    auto before = snapshot(dir.file("ro"));
    // The one entry is data.dat itself, so a side file left by create or load would already fail
    // here.
    ASSERT_EQ(before.size(), 1u);
    auto s = run({"save", "ro/data.dat", "out/saved.seq"}, asnobody);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(dir.read("out/saved.seq"), seqof({loaded[1], loaded[0]}));
    // Key 1 is the number. ADAMS has 1 and SMITH has 5, so this order equals the one by name.
    auto k = run({"save", "ro/data.dat", "out/saved1.seq", "N", "1"}, asnobody);
    ASSERT_EQ(k.status, 0) << k.err;
    EXPECT_EQ(dir.read("out/saved1.seq"), seqof({loaded[1], loaded[0]}));
    auto t = run({"stat", "ro/data.dat"}, asnobody);
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find("Total Records = 2\n"), std::string::npos) << t.out;
    // The snapshot holds modification times too, so a rewrite with the same bytes would show.
    EXPECT_EQ(snapshot(dir.file("ro")), before);
  }
  testcommon::TempDir dir;
};

TEST_F(ReadOnly, SaveAndStatChangeNothing) { readwithout(false); }

// Mode bits do not hold root back, so for a test run as root this is the case in which 0444 and
// 0555 really restrict rfutil.
TEST_F(ReadOnly, SaveAndStatWorkForAUserWithoutWriteRights) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  auto probe = run({"--help"}, true);
  if (probe.status != 0) GTEST_SKIP() << "the build directory is not readable by uid 65534";
  readwithout(true);
}

TEST_F(ReadOnly, LoadIntoAReadOnlyFileFailsAndChangesNothing) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  auto before = snapshot(dir.file("ro"));
  // The record is well formed and its name is new to the file, which leaves the missing write
  // permission as the reason for the refusal.
  dir.write("more.seq", seqof({record40("ZED", 2, "z")}));
  chmod(dir.file("more.seq").c_str(), 0644);
  auto r = run({"load", "more.seq", "ro/data.dat"}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ro/data.dat"), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(dir.file("ro")), before);
}

}  // namespace
