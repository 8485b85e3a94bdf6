// Out of memory under an address-space limit (ulimit -v): over a range of
// limits, from the lowest at which the program starts at all up to one at
// which the report completes, every run ends through the program's own paths
// (the out-of-memory notice or a record-manager message, status 90; 80 when
// the notice itself runs out; or a whole report, 0): never a crash or a hang,
// and the record files stay as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "tests/reliability/relfixture.h"

namespace {

// rodazir with its address space limited to kib KiB.
testcommon::ProcessResult limited(const std::string& dir, int kib, const std::string& args) {
  std::string cmd = "ulimit -v " + std::to_string(kib) + " && exec '" + reltest::rodazir() + "' " + args;
  return testcommon::runprocess({"sh", "-c", cmd}, dir, "", {"TERM=dumb"}, 15000);
}

TEST(OutOfMemory, EveryLimitEndsThroughTheProgramsOwnPaths) {
  if (reltest::sanitized()) GTEST_SKIP() << "AddressSanitizer reserves the address space; not run";
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  int floor = reltest::startfloor();
  ASSERT_GT(floor, 0) << "the usage screen never ran";
  reltest::Snapshot before = reltest::snapshot(dir.path());
  const std::string args = "/q CLUB SURVEY /f rep.txt";
  std::set<int> seen;
  int notices = 0, whole = 0;
  for (int kib = floor; kib < floor + 16000 && whole < 3; kib += 100) {
    auto r = limited(dir.path(), kib, args);
    ASSERT_FALSE(r.timedout) << "hung at " << kib << " KiB";
    ASSERT_TRUE(r.status == 0 || r.status == 80 || r.status == 90)
        << "status " << r.status << " at " << kib << " KiB\n" << r.err;
    seen.insert(r.status);
    std::string logged = reltest::lastlog(dir.path());
    if (r.status == 90) {
      EXPECT_TRUE(logged == "There is not enough memory to continue." || logged.rfind("BTRIEVE ", 0) == 0)
          << kib << " KiB: " << logged;
      EXPECT_NE(r.err.find(logged), std::string::npos) << kib << " KiB: " << r.err;
      if (logged == "There is not enough memory to continue.") notices++;
    }
    whole = r.status == 0 ? whole + 1 : 0;
    EXPECT_EQ(reltest::differences(before, reltest::without(reltest::snapshot(dir.path()),
                                                             {"RODODI.OUT", "rep.txt"})), "")
        << kib << " KiB";
    unlink(dir.file("RODODI.OUT").c_str());
    unlink(dir.file("rep.txt").c_str());
  }
  EXPECT_GT(notices, 0) << "no limit gave the out-of-memory notice";
  EXPECT_EQ(whole, 3) << "the report never completed within the range";
}

}  // namespace
