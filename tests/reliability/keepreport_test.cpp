// Yesterday's report survives a run that fails: the report file is written
// beside the old one and takes its place only when the report is whole. A run
// that ends through the fatal path (a damaged record, a lock held past the
// bound, a full disk), one cut off by the file-size limit and one ended by
// SIGTERM leave the old file byte for byte and nothing beside it; a run that
// succeeds replaces it, keeping its mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

#include "tests/common/tmux.h"
#include "tests/reliability/relfixture.h"

namespace {

const std::string yesterday = "yesterday's good report\r\n";

// The demo's data in dir, and the folder out/ holding yesterday's report
// (mode 0640).
void demowith(const testcommon::TempDir& dir, const std::string& report) {
  auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/mkdemo", dir.path()}, "/");
  ASSERT_EQ(r.status, 0) << r.err;
  mkdir(dir.file("out").c_str(), 0755);
  dir.write("out/" + report, yesterday);
  ASSERT_EQ(chmod(dir.file("out/" + report).c_str(), 0640), 0);
}

// Pages 5 and 6 of the demo's question file exchanged: index entries whose
// records are no longer where SQLite looks for them. SQLite's own check finds
// nothing wrong; the poll's keyed reads find entries without a record, which
// is damage (status 2), and the report ends through the fatal path.
void damage(const testcommon::TempDir& dir) {
  std::string path = dir.file("qorpnqq2.dat");
  std::string bytes = testcommon::readfile(path);
  constexpr size_t page = 4096;
  ASSERT_GE(bytes.size(), 6 * page);
  std::string five = bytes.substr(4 * page, page);
  bytes.replace(4 * page, page, bytes.substr(5 * page, page));
  bytes.replace(5 * page, page, five);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::string verdict;
  sqlite3_exec(db, "PRAGMA integrity_check", [](void* v, int, char** c, char**) {
    *static_cast<std::string*>(v) += c[0] ? c[0] : "";
    return 0;
  }, &verdict, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(verdict, "ok");
}

struct Road {
  const char* label;
  std::vector<std::string> args;  // writing out/<report>
  const char* report;
};

const Road roads[] = {
    {"html", {"poll", "favorite color", "--format=html", "-o", "out/page.html"}, "page.html"},
    {"text", {"poll", "favorite color", "-o", "out/rep.txt"}, "rep.txt"},
    {"slash", {"/p", "FAVORITE", "COLOR", "/f", "out/rep.txt"}, "rep.txt"},
};

// Runs rodazir in dir through sh with the limits given ("ulimit -f 1").
testcommon::ProcessResult runlimited(const std::string& dir, const std::string& limits,
                                     const std::vector<std::string>& args) {
  std::string cmd = limits + (limits.empty() ? "" : " && ") + "exec '" + reltest::rodazir() + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  return testcommon::runprocess({"sh", "-c", cmd}, dir, "", {"TERM=dumb", "LANG=C.UTF-8"});
}

class KeepReport : public ::testing::TestWithParam<Road> {
 protected:
  // out/ holds only yesterday's report, as it was.
  void expectkept() {
    auto now = reltest::snapshot(dir.file("out"));
    ASSERT_EQ(now.size(), 1u) << reltest::differences(before, now);
    EXPECT_EQ(now.begin()->second, yesterday);
    struct stat sb;
    ASSERT_EQ(stat(dir.file(std::string("out/") + GetParam().report).c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0640u);
  }
  testcommon::TempDir dir;
  reltest::Snapshot before;
};

TEST_P(KeepReport, ADamagedRecordLeavesTheOldReport) {
  demowith(dir, GetParam().report);
  damage(dir);
  before = reltest::snapshot(dir.file("out"));
  auto r = runlimited(dir.path(), "", GetParam().args);
  EXPECT_EQ(r.status, 90) << r.err;
  EXPECT_NE(reltest::lastlog(dir.path()).find("ERROR 2 ON FILE \"qorpnqq2.dat\""), std::string::npos)
      << reltest::lastlog(dir.path());
  expectkept();
}

TEST_P(KeepReport, TheFileSizeLimitLeavesTheOldReport) {
  demowith(dir, GetParam().report);
  before = reltest::snapshot(dir.file("out"));
  auto r = runlimited(dir.path(), "ulimit -f 1", GetParam().args);  // 512 bytes: less than any report
  EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.err;
  expectkept();
}

TEST_P(KeepReport, AFullDiskLeavesTheOldReport) {
  if (!reltest::isroot()) GTEST_SKIP() << "mounting a small tmpfs needs root; not run";
  demowith(dir, GetParam().report);
  reltest::TmpfsMount full(dir.file("out"), "size=4k");  // one page: the old report's
  ASSERT_TRUE(full.mounted()) << full.why();
  dir.write(std::string("out/") + GetParam().report, yesterday);
  ASSERT_EQ(chmod(dir.file(std::string("out/") + GetParam().report).c_str(), 0640), 0);
  before = reltest::snapshot(dir.file("out"));
  auto r = runlimited(dir.path(), "", GetParam().args);
  EXPECT_EQ(r.status, 90) << r.err;
  EXPECT_NE(r.err.find("CAN'T WRITE REPORT FILE"), std::string::npos) << r.err;
  expectkept();
}

// Control: the same run on sound files replaces the report, mode kept.
TEST_P(KeepReport, ASoundRunReplacesIt) {
  demowith(dir, GetParam().report);
  auto r = runlimited(dir.path(), "", GetParam().args);
  EXPECT_EQ(r.status, 0) << r.err;
  auto now = reltest::snapshot(dir.file("out"));
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now.begin()->second.find("FAVORITE COLOR"), std::string::npos) << now.begin()->second;
  struct stat sb;
  ASSERT_EQ(stat(dir.file(std::string("out/") + GetParam().report).c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(Roads, KeepReport, ::testing::ValuesIn(roads),
                         [](const auto& info) { return std::string(info.param.label); });

const std::string writer = RODAZIR_BIN_DIR "/reliability_writer";

// The questionnaire report of the interactive program to out/rep.txt, on a
// terminal: chosen up to the device prompt, then before() runs, then the file
// is named and the report runs.
void interactivereport(testcommon::Tmux& t, const testcommon::TempDir& dir, const std::function<void()>& before) {
  ASSERT_TRUE(t.start(reltest::rodazir(), dir.path(), {"LANG=C.UTF-8"}));
  ASSERT_TRUE(t.waitfor("Press ESC to quit.", 10000)) << t.capture();
  t.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.waitfor("CLUB SURVEY", 10000)) << t.capture();
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitfor("Please enter your answer now:", 10000)) << t.capture();
  before();
  t.type("3");
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitfor("File name:", 10000)) << t.capture();
  t.type("out/rep.txt");
  t.keys({"Enter"});
}

// A lock held past the engine's bound once the report file is open: the
// fatal path, the old report kept.
TEST(KeepReportInteractive, ALockPastTheBoundLeavesTheOldReport) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  mkdir(dir.file("out").c_str(), 0755);
  dir.write("out/rep.txt", yesterday);
  testcommon::Tmux t;
  std::unique_ptr<reltest::Spawned> lock;
  interactivereport(t, dir, [&] {
    lock = std::make_unique<reltest::Spawned>(
        std::vector<std::string>{writer, "lock", dir.file("qorpnqq2.dat"), "8"}, dir.path());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lock->output().find("L\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
      lock->wait(10);
    ASSERT_NE(lock->output().find("L\n"), std::string::npos) << lock->output();
  });
  EXPECT_EQ(t.waitexit(20000), 90) << t.capture();
  EXPECT_NE(reltest::lastlog(dir.path()).find("ERROR 84"), std::string::npos) << reltest::lastlog(dir.path());
  auto now = reltest::snapshot(dir.file("out"));
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now.begin()->second, yesterday);
  EXPECT_EQ(lock->wait(20000), 0);
}

// SIGTERM while the report file is open (at the end-of-report prompt, before
// the report is closed): the old report kept, the temporary file removed.
// The control: a key at the prompt makes the new report the file.
TEST(KeepReportInteractive, SigtermLeavesTheOldReport) {
  for (bool killed : {true, false}) {
    SCOPED_TRACE(killed);
    testcommon::TempDir dir;
    reltest::buildfiles(dir.path());
    mkdir(dir.file("out").c_str(), 0755);
    dir.write("out/rep.txt", yesterday);
    testcommon::Tmux t;
    interactivereport(t, dir, [] {});
    // Through the paging prompts to the last one.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (t.capture().find("End of Report") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (t.capture().find("Hit Any Key to Continue or ESC") != std::string::npos) {
        t.keys({"Space"});
        t.waitgone("Hit Any Key to Continue or ESC", 2000);
      } else {
        t.waitfor("Hit Any Key", 200);
      }
    }
    ASSERT_TRUE(t.waitfor("End of Report", 1000)) << t.capture();
    ASSERT_EQ(reltest::snapshot(dir.file("out")).size(), 2u);  // the report beside the old one
    if (killed) {
      ASSERT_TRUE(t.signal(SIGTERM));
      EXPECT_EQ(t.waitexit(10000), 128 + SIGTERM) << t.capture();
    } else {
      t.keys({"Space"});
      ASSERT_TRUE(t.waitfor("Press ESC to quit.", 10000)) << t.capture();
      t.keys({"Escape"});
      EXPECT_EQ(t.waitexit(10000), 0) << t.capture();
    }
    auto now = reltest::snapshot(dir.file("out"));
    ASSERT_EQ(now.size(), 1u);
    if (killed) EXPECT_EQ(now.begin()->second, yesterday);
    else EXPECT_NE(now.begin()->second.find("CLUB SURVEY"), std::string::npos) << now.begin()->second;
  }
}

}  // namespace
