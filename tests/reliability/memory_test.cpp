// Out of memory under an address-space limit (ulimit -v), with a UTF-8 locale
// and with none: over every limit in fine steps, from the lowest at which the
// program starts at all up to a little above the lowest at which the report
// completes (both found by bisection, so wherever this libc and the locale
// put them), every run ends through the program's own paths (the
// out-of-memory notice or a record-manager message, status 90; 80 when the
// notice itself runs out; or a whole report, 0): never a crash or a hang, and
// the record files stay as they were. Some limit gives the notice.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/reliability/relfixture.h"

namespace {

const std::string args = "/q CLUB SURVEY /f rep.txt";
constexpr int step = 8;  // KiB between limits; the windows of one outcome are a few dozen wide

// rodazir with its address space limited to kib KiB.
testcommon::ProcessResult limited(const std::string& dir, int kib, const std::vector<std::string>& env) {
  std::string cmd = "ulimit -v " + std::to_string(kib) + " && exec '" + reltest::rodazir() + "' " + args;
  return testcommon::runprocess({"sh", "-c", cmd}, dir, "", env, 15000);
}

TEST(OutOfMemory, EveryLimitEndsThroughTheProgramsOwnPaths) {
  if (reltest::sanitized()) GTEST_SKIP() << "AddressSanitizer reserves the address space; not run";
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  reltest::Snapshot before = reltest::snapshot(dir.path());
  int notices = 0;
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"TERM=dumb", "LANG=C.UTF-8"}, std::vector<std::string>{"TERM=dumb"}}) {
    std::string locale = env.size() > 1 ? env[1] : "no LANG";
    int floor = reltest::startfloor(env);
    ASSERT_GT(floor, 0) << locale << ": the usage screen never ran";
    int whole = reltest::lowestlimit([&](int kib) {
      bool done = limited(dir.path(), kib, env).status == 0;
      unlink(dir.file("RODODI.OUT").c_str());
      unlink(dir.file("rep.txt").c_str());
      return done;
    }, floor, floor + 65536, step);
    ASSERT_GT(whole, 0) << locale << ": the report never completed";
    int fatal = 0;
    for (int kib = floor; kib <= whole + 2 * step; kib += step) {
      std::string label = locale + ", " + std::to_string(kib) + " KiB";
      auto r = limited(dir.path(), kib, env);
      ASSERT_FALSE(r.timedout) << "hung at " << label;
      ASSERT_TRUE(r.status == 0 || r.status == 80 || r.status == 90)
          << "status " << r.status << " at " << label << "\n" << r.err;
      std::string logged = reltest::lastlog(dir.path());
      if (r.status == 90) {
        EXPECT_TRUE(logged == "There is not enough memory to continue." || logged.rfind("BTRIEVE ", 0) == 0)
            << label << ": " << logged;
        EXPECT_NE(r.err.find(logged), std::string::npos) << label << ": " << r.err;
        if (logged == "There is not enough memory to continue.") notices++;
      }
      if (r.status != 0) fatal++;
      EXPECT_EQ(reltest::differences(before, reltest::without(reltest::snapshot(dir.path()),
                                                               {"RODODI.OUT", "rep.txt"})), "")
          << label;
      unlink(dir.file("RODODI.OUT").c_str());
      unlink(dir.file("rep.txt").c_str());
    }
    EXPECT_GT(fatal, 0) << locale << ": no limit between " << floor << " and " << whole << " KiB failed";
    RecordProperty(env.size() > 1 ? "utf8_floor_whole" : "c_floor_whole",
                   std::to_string(floor) + "-" + std::to_string(whole));
  }
  EXPECT_GT(notices, 0) << "no limit gave the out-of-memory notice";
}

}  // namespace
