// A report file that cannot be written completely (a full file system) ends
// through the fatal path naming the file, with status 90 and a log entry, so
// that a scheduled job does not take a cut report for a sound one.
#include <gtest/gtest.h>

#include "tests/reliability/relfixture.h"

namespace {

struct FullCase {
  const char* label;
  std::vector<std::string> args;  // the report, written to full/rep.txt
};

class FullDisk : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullDisk, EndsWithStatus90NamingTheFile) {
  if (!reltest::isroot()) GTEST_SKIP() << "mounting a small tmpfs needs root; not run";
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path(), 1999);  // reports of more than 4 KB
  reltest::TmpfsMount full(dir.file("full"), "size=4k");
  ASSERT_TRUE(full.mounted()) << full.why();
  reltest::Snapshot before = reltest::snapshot(dir.path());
  auto r = reltest::runbatch(dir.path(), GetParam().args);
  ASSERT_FALSE(r.timedout);
  EXPECT_EQ(r.status, 90) << r.err;
  EXPECT_EQ(reltest::lastlog(dir.path()), "CAN'T WRITE REPORT FILE \"full/rep.txt\"");
  EXPECT_NE(r.err.find("CAN'T WRITE REPORT FILE \"full/rep.txt\""), std::string::npos) << r.err;
  EXPECT_EQ(reltest::differences(before, reltest::without(reltest::snapshot(dir.path()), {"RODODI.OUT"})), "");
}

// Control: with room enough the same report is written whole and ends with 0.
TEST_P(FullDisk, WithRoomTheReportIsWhole) {
  if (!reltest::isroot()) GTEST_SKIP() << "mounting a small tmpfs needs root; not run";
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path(), 1999);
  reltest::TmpfsMount full(dir.file("full"), "size=1m");
  ASSERT_TRUE(full.mounted()) << full.why();
  reltest::Snapshot before = reltest::snapshot(dir.path());
  auto r = reltest::runbatch(dir.path(), GetParam().args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(testcommon::readfile(dir.file("full/rep.txt")).size(), 4096u);
  EXPECT_EQ(reltest::differences(before, reltest::snapshot(dir.path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, FullDisk,
    ::testing::Values(FullCase{"questionnaire", {"/q", "CLUB", "SURVEY", "/f", "full/rep.txt"}},
                      FullCase{"poll", {"/p", "FAVORITE", "COLOR", "/f", "full/rep.txt"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
