// Both command lines write the same bytes: every poll, questionnaire and
// user report of the demo data and of the benchmarks' small generated set,
// written by "rodazir poll NAME -o /abs/path" and by "rodazir /p NAME /f path"
// (the date lines masked), with the names taken from "rodazir list".
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/app/batch_fixture.h"

namespace {

using batchtest::maskstamp;
using testcommon::readfile;

const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8", "TERM=dumb"};

// rodazir with args in dir.
testcommon::ProcessResult rodazir(std::vector<std::string> args, const std::string& dir) {
  args.insert(args.begin(), RODAZIR_BIN_DIR "/rodazir");
  return testcommon::runprocess(args, dir, "", utf8, 120000);
}

// The lines of a list.
std::vector<std::string> listed(const std::string& dir, const char* what) {
  auto r = rodazir({"list", what}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One report asked for in both command lines.
struct Job {
  char kind;  // 'p', 'q' or 'u'
  std::string uid, name;
};

// Runs fn(i) for i in 0..n-1 on six threads.
template <class Fn>
void parallel(size_t n, Fn fn) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; t++)
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < n;) fn(i);
    });
  for (auto& t : threads) t.join();
}

// Every report of the data set in dir: the Linux command line into out/, the
// slash one into the data folder, compared byte for byte after the date line.
void samebytes(const std::string& dir) {
  testcommon::TempDir out;
  std::vector<std::string> defs = listed(dir, "polls"), quests = listed(dir, "questionnaires");
  defs.insert(defs.end(), quests.begin(), quests.end());
  std::vector<std::string> users = listed(dir, "users");
  ASSERT_GE(defs.size(), 2u);
  ASSERT_GE(users.size(), 2u);
  std::vector<Job> jobs;
  for (const std::string& d : defs) {
    jobs.push_back({'p', "", d});
    jobs.push_back({'q', "", d});
    for (const std::string& u : users) jobs.push_back({'u', u, d});
  }
  std::mutex lock;
  std::atomic<int> compared{0};
  parallel(jobs.size(), [&](size_t i) {
    const Job& j = jobs[i];
    std::string file = "r" + std::to_string(i) + ".txt", abs = out.file(file);
    std::vector<std::string> cli = {j.kind == 'p' ? "poll" : j.kind == 'q' ? "questionnaire" : "user"};
    if (j.kind == 'u') cli.push_back(j.uid);
    cli.insert(cli.end(), {j.name, "-o", abs});
    auto c = rodazir(cli, dir);
    if (j.kind == 'u' && c.status == 1) return;  // not completed: nothing to compare
    std::vector<std::string> slash = {std::string("/") + j.kind};
    if (j.kind == 'u') slash.insert(slash.end(), {j.uid, "/" + j.name});
    else slash.push_back(j.name);
    slash.insert(slash.end(), {"/f", file});
    auto s = rodazir(slash, dir);
    std::string a = maskstamp(readfile(abs)), b = maskstamp(readfile(dir + "/" + file));
    unlink((dir + "/" + file).c_str());
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(c.status, 0) << j.kind << " " << j.uid << " " << j.name << "\n" << c.err;
    EXPECT_EQ(s.status, 0) << j.kind << " " << j.uid << " " << j.name << "\n" << s.err;
    EXPECT_EQ(a.rfind("@@STAMP@@\r\n", 0), 0u) << j.name;
    EXPECT_GT(a.size(), 40u) << j.name;
    EXPECT_TRUE(a == b) << j.kind << " " << j.uid << " " << j.name;
    compared++;
  });
  EXPECT_GT(compared.load(), int(2 * defs.size() + users.size()));
}

TEST(CliSameBytes, DemoData) {
  testcommon::TempDir dir;
  ASSERT_EQ(testcommon::runprocess({RODAZIR_BIN_DIR "/mkdemo", dir.path()}, "/", "", utf8).status, 0);
  samebytes(dir.path());
}

TEST(CliSameBytes, SmallBenchmarkSet) {
  if (access(RODAZIR_BIN_DIR "/pqgen", X_OK) != 0) GTEST_SKIP() << "pqgen is built with the benchmarks";
  testcommon::TempDir dir;
  auto g = testcommon::runprocess({RODAZIR_BIN_DIR "/pqgen", dir.path() + "/set", "small"}, "/", "", utf8);
  ASSERT_EQ(g.status, 0) << g.err;
  samebytes(dir.path() + "/set");
}

}  // namespace
