// rodazir reading while the board writes: a process inserts, updates and
// deletes answer and tally records in transactions (a third of them
// aborted) while batch and interactive reports run on the same files. The
// reports never crash, hang, or show a record that was never committed, and
// an Open held up by a long exclusive lock waits without burning a core.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/common/tmux.h"
#include "tests/reliability/relfixture.h"

namespace {

const std::string writer = RODAZIR_BIN_DIR "/reliability_writer";

// The names of the files in dir (the writer changes their bytes, not their set).
std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : reltest::snapshot(dir)) out.push_back(name);
  return out;
}

TEST(Concurrency, BatchReportsWhileTheBoardWrites) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  std::vector<std::string> before = names(dir.path());
  reltest::Spawned w({writer, "churn", dir.path(), "4"}, dir.path());
  int runs = 0, sawwrites = 0;
  while (w.wait(0) == -1) {
    bool quest = runs % 2 == 0;
    auto r = quest ? reltest::runbatch(dir.path(), {"/q", "CLUB", "SURVEY", "/f", "rep.txt"}, 20000)
                   : reltest::runbatch(dir.path(), {"/p", "FAVORITE", "COLOR", "/f", "rep.txt"}, 20000);
    ASSERT_FALSE(r.timedout) << "run " << runs << " hung";
    ASSERT_EQ(r.status, 0) << "run " << runs << "\n" << r.err << testcommon::readfile(dir.file("RODODI.OUT"));
    std::string rep = dir.read("rep.txt");
    EXPECT_NE(rep.find(quest ? "Report for Questionnaire 'CLUB SURVEY'" : "Report for Poll 'FAVORITE COLOR'"),
              std::string::npos) << rep;
    EXPECT_EQ(rep.find("ABORTED"), std::string::npos) << "an aborted answer was reported:\n" << rep;
    if (rep.find("COMMITTED") != std::string::npos) sawwrites++;
    runs++;
  }
  EXPECT_EQ(w.wait(5000), 0) << w.output();
  EXPECT_NE(w.output().find("commits "), std::string::npos) << w.output();
  EXPECT_GT(runs, 3);
  EXPECT_GT(sawwrites, 0) << "no report saw the writer's answers";
  std::vector<std::string> after = names(dir.path());
  before.push_back("rep.txt");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before) << "a file appeared or vanished beside the record files";
}

// The questionnaire report paged through on a terminal, three times, while
// the writer runs.
TEST(Concurrency, InteractiveReportsWhileTheBoardWrites) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  std::vector<std::string> before = names(dir.path());
  reltest::Spawned w({writer, "churn", dir.path(), "4"}, dir.path());
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(reltest::rodazir(), dir.path(), {"LANG=C.UTF-8"}));
  ASSERT_TRUE(t.waitfor("Press ESC to quit.", 10000)) << t.capture();
  int sawwrites = 0;
  for (int round = 0; round < 3; round++) {
    t.keys({"Down", "Down", "Enter"});
    ASSERT_TRUE(t.waitfor("CLUB SURVEY", 10000)) << t.capture();
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitfor("Please enter your answer now:", 10000)) << t.capture();
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitfor("Questionnaire Summary Report", 10000)) << t.capture();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string screen = t.capture();
      EXPECT_EQ(screen.find("ABORTED"), std::string::npos) << screen;
      if (screen.find("COMMITTED") != std::string::npos) sawwrites++;
      if (screen.find("Press ESC to quit.") != std::string::npos) break;
      ASSERT_EQ(screen.find("Unexpected exit"), std::string::npos) << screen;
      if (screen.find("Hit Any Key") != std::string::npos) t.keys({"Space"});
      t.waitgone("Hit Any Key", 200);
    }
    ASSERT_TRUE(t.waitfor("Press ESC to quit.", 30000)) << "round " << round << "\n" << t.capture();
  }
  EXPECT_GT(sawwrites, 0) << "no screen showed the writer's answers";
  t.keys({"Escape"});
  EXPECT_EQ(t.waitexit(10000), 0) << t.capture();
  EXPECT_EQ(t.sttyafter(), t.sttybefore());
  EXPECT_EQ(w.wait(10000), 0) << w.output();
  EXPECT_EQ(names(dir.path()), before);
}

// Another program holds an exclusive lock on a record file for two seconds:
// rodazir's Open waits for it, then the report runs; the wait sleeps.
TEST(Concurrency, OpenWaitsForALongExclusiveLockWithoutSpinning) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  reltest::Snapshot before = reltest::snapshot(dir.path());
  reltest::Spawned lock({writer, "lock", dir.file("qorpnqp2.dat"), "2"}, dir.path());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (lock.output().find("L\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    lock.wait(10);
  ASSERT_NE(lock.output().find("L\n"), std::string::npos) << lock.output();
  auto start = std::chrono::steady_clock::now();
  reltest::Spawned run({reltest::rodazir(), "/q", "CLUB", "SURVEY", "/f", "rep.txt"}, dir.path());
  int status = run.wait(30000);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 0) << run.output();
  EXPECT_EQ(lock.wait(5000), 0) << lock.output();
  EXPECT_GT(elapsed, 1.0) << "the Open did not wait for the lock";
  EXPECT_LT(run.cpuseconds(), 0.25 * elapsed) << run.cpuseconds() << " s of CPU in " << elapsed << " s";
  EXPECT_NE(dir.read("rep.txt").find("Report for Questionnaire 'CLUB SURVEY'"), std::string::npos);
  EXPECT_EQ(reltest::differences(before, reltest::without(reltest::snapshot(dir.path()), {"rep.txt"})), "");
}

}  // namespace
