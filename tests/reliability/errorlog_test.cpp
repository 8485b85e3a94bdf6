// The error log cannot be written: a fatal error in a read-only directory
// shows "(Can't open RODODI.OUT)" in the box and still ends with status 90,
// and the directory stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/reliability/relfixture.h"

namespace {

// Runs a questionnaire report whose tally file is missing (a fatal error at
// Open) in dir, which is read-only; checks the box, the status and the files.
void failinreadonly(const std::string& dir) {
  reltest::Snapshot before = reltest::snapshot(dir);
  auto r = reltest::runbatch(dir, {"/q", "CLUB", "SURVEY", "/f", "rep.txt"});
  ASSERT_FALSE(r.timedout);
  EXPECT_EQ(r.status, 90);
  EXPECT_NE(r.err.find("BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqt2.dat\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(Can't open RODODI.OUT)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(Can't re-open RODODI.OUT)"), std::string::npos) << r.err;
  EXPECT_EQ(reltest::differences(before, reltest::snapshot(dir)), "");
}

TEST(ErrorLog, ReadOnlyDirectoryGivesTheNoticeAndStatus90) {
  testcommon::TempDir top;
  if (reltest::isroot()) {
    // Root writes through permission bits: a read-only file system instead.
    reltest::TmpfsMount ro(top.file("ro"), "size=2m");
    ASSERT_TRUE(ro.mounted()) << ro.why();
    reltest::buildfiles(top.file("ro"));
    ASSERT_EQ(unlink(top.file("ro/qorpnqt2.dat").c_str()), 0);
    ASSERT_TRUE(ro.remount("ro")) << ro.why();
    failinreadonly(top.file("ro"));
  } else {
    reltest::buildfiles(top.path());
    ASSERT_EQ(unlink(top.file("qorpnqt2.dat").c_str()), 0);
    ASSERT_EQ(chmod(top.path().c_str(), 0555), 0);
    failinreadonly(top.path());
    chmod(top.path().c_str(), 0755);
  }
}

// Control: the same failure in a writable directory logs the message.
TEST(ErrorLog, WritableDirectoryGetsTheEntry) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  ASSERT_EQ(unlink(dir.file("qorpnqt2.dat").c_str()), 0);
  reltest::Snapshot before = reltest::snapshot(dir.path());
  auto r = reltest::runbatch(dir.path(), {"/q", "CLUB", "SURVEY"});
  EXPECT_EQ(r.status, 90);
  EXPECT_EQ(reltest::lastlog(dir.path()), "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqt2.dat\"");
  EXPECT_EQ(r.err.find("Can't open RODODI.OUT"), std::string::npos);
  EXPECT_EQ(reltest::differences(before, reltest::without(reltest::snapshot(dir.path()), {"RODODI.OUT"})), "");
}

}  // namespace
