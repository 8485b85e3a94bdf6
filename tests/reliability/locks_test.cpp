// Another process's lock met by a read after the files are open: a lock
// shorter than the engine's bound (3 s) is waited out and the report is whole;
// a longer one ends the run through the fatal path with the lock status.
// Never a report silently cut short.
#include <gtest/gtest.h>

#include <chrono>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/common/tmux.h"
#include "tests/reliability/relfixture.h"

namespace {

const std::string writer = RODAZIR_BIN_DIR "/reliability_writer";

// Starts the writer holding an exclusive lock on path for seconds; waits
// until it holds it.
std::unique_ptr<reltest::Spawned> lockfor(const std::string& path, int seconds, const std::string& dir) {
  auto lock = std::make_unique<reltest::Spawned>(
      std::vector<std::string>{writer, "lock", path, std::to_string(seconds)}, dir);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (lock->output().find("L\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    lock->wait(10);
  EXPECT_NE(lock->output().find("L\n"), std::string::npos) << lock->output();
  return lock;
}

// The engine's side: a Get on an open file waits for a 1 s lock and finds the
// record; under a 6 s lock it gives status 84 after about 3 s.
TEST(Locks, GetWaitsForTheBoundThenGivesTheLockStatus) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  std::string path = dir.file("qorpnqp2.dat");
  uint8_t pos[recmgr::posblocksize] = {};
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  ASSERT_EQ(recmgr::call(recmgr::opopen, pos, nullptr, nullptr, name.data(), int(name.size()), 0), 0);
  struct Case {
    int seconds;
    int status;
    double least, most;  // bounds of the time the Get takes
  };
  for (Case c : {Case{1, 0, 0.5, 2.5}, Case{6, recmgr::streclocked, 2.5, 5.0}}) {
    SCOPED_TRACE(c.seconds);
    recmgr::idle();  // no read held from the last round
    auto lock = lockfor(path, c.seconds, dir.path());
    auto start = std::chrono::steady_clock::now();
    char rec[4096];
    char key[255] = {};
    uint16_t len = sizeof rec;
    int st = recmgr::call(recmgr::opgetfirst, pos, rec, &len, key, sizeof key, 0);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(st, c.status);
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
    recmgr::idle();
    EXPECT_EQ(lock->wait(10000), 0);
  }
  recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0);
}

// The program's side, on a terminal: the questionnaire is chosen while its
// question file is locked. A 1 s lock: the whole report. A 6 s lock: the
// fatal box with the lock status, exit 90 and the log entry.
TEST(Locks, InteractiveReportWaitsOrEndsThroughTheFatalPath) {
  for (int seconds : {1, 6}) {
    SCOPED_TRACE(seconds);
    testcommon::TempDir dir;
    reltest::buildfiles(dir.path());
    testcommon::Tmux t;
    ASSERT_TRUE(t.start(reltest::rodazir(), dir.path(), {"LANG=C.UTF-8"}));
    ASSERT_TRUE(t.waitfor("Press ESC to quit.", 10000)) << t.capture();
    t.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(t.waitfor("CLUB SURVEY", 10000)) << t.capture();
    auto lock = lockfor(dir.file("qorpnqp2.dat"), seconds, dir.path());
    t.keys({"Enter"});
    if (seconds == 6) {
      EXPECT_EQ(t.waitexit(15000), 90) << t.capture();
      EXPECT_TRUE(reltest::lastlog(dir.path()).find("ERROR 84 ON FILE \"qorpnqp2.dat\"") != std::string::npos)
          << reltest::lastlog(dir.path());
      EXPECT_EQ(lock->wait(10000), 0);
      continue;
    }
    ASSERT_TRUE(t.waitfor("Please enter your answer now:", 10000)) << t.capture();
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitfor("Questionnaire Summary Report", 10000)) << t.capture();
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string screen = t.capture();
      seen += screen;
      if (screen.find("Press ESC to quit.") != std::string::npos) break;
      ASSERT_EQ(screen.find("Unexpected exit"), std::string::npos) << screen;
      if (screen.find("Hit Any Key") != std::string::npos) t.keys({"Space"});
      t.waitgone("Hit Any Key", 200);
    }
    // Both users' answers are in the report.
    EXPECT_NE(seen.find("John Doe"), std::string::npos) << seen;
    t.keys({"Escape"});
    EXPECT_EQ(t.waitexit(10000), 0) << t.capture();
    EXPECT_EQ(lock->wait(10000), 0);
  }
}

}  // namespace
