// A real crash at every place a writing program changes a file: the program
// runs with a library preloaded that kills it with SIGKILL at its k-th write,
// sync, truncation, rename or unlink (crashpoint.cpp), for every k from 1 to
// the number of such calls. After each kill, rfutil stat and save and
// rodazir's three reports, run as the files' owner and as a user who may not
// write them, show the files as they were before the run or as the run
// leaves them, never a mixture; the reader who may not write changes nothing;
// and a record file made anew at the killed run's target is empty.
//
// RODAZIR_CRASH_LONG=1 makes the loads and copies large enough that the
// storage library writes pages before the commit (a spilled cache).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "tests/reliability/relfixture.h"

namespace {

const std::string rfutilbin = RODAZIR_BIN_DIR "/rfutil";
const std::string writerbin = RODAZIR_BIN_DIR "/reliability_crashwriter";
constexpr int killed = 128 + 9;

// A user who may not write the files: setpriv to nobody, or none.
std::vector<std::string> unprivileged() {
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

bool longrun() {
  const char* l = std::getenv("RODAZIR_CRASH_LONG");
  return l && *l && std::string(l) != "0";
}

// One writing command and what it changes.
struct Case {
  const char* name;
  std::vector<std::string> argv;    // run in the data folder; "@" is the folder itself
  std::vector<std::string> files;   // record files it writes (checked with stat and save)
  std::vector<std::string> outputs; // plain files it writes (checked byte for byte)
  int steps = 1;                    // committed steps (the writer's); states 0..steps
};

// The writing commands, each run on a copy of the data set's folder.
const std::string answers = "qorpnqa2.dat";
const Case cases[] = {
    {"load", {rfutilbin, "load", "more.seq", answers}, {answers}, {}},
    {"copy", {rfutilbin, "copy", "src.dat", answers}, {answers}, {}},
    // Into an empty clone: the source's rows go over as they are.
    {"copy_into_empty", {rfutilbin, "copy", "src.dat", "empty.dat"}, {"empty.dat"}, {}},
    {"create_replace", {rfutilbin, "create", answers, "replace.des"}, {answers}, {}},
    {"clone", {rfutilbin, "clone", "new.dat", answers}, {"new.dat"}, {}},
    {"save_over", {rfutilbin, "save", answers, "out.seq"}, {}, {"out.seq"}},
    {"recover_over", {rfutilbin, "recover", answers, "out.seq"}, {}, {"out.seq"}},
    // Insert, Update, Delete and a transaction of several records.
    {"writer", {writerbin, "@"}, {answers, "qorpnqt2.dat"}, {}, 4},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Crash : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    reltest::buildfiles(base.path());
    // More answers for load and copy; the long run makes them many.
    std::vector<std::string> recs;
    int extra = longrun() ? 3000 : 3;
    std::string seq;
    for (int i = 0; i < extra; i++) {
      char uid[32];
      std::snprintf(uid, sizeof uid, "Crash %05d", i);
      AnswerRecord a = pqdata::makeanswer({"CLUB SURVEY", uid, int16_t(i % 2), "B"});
      seq += std::to_string(sizeof a) + "," + std::string(reinterpret_cast<const char*>(&a), sizeof a) + "\r\n";
    }
    base.write("more.seq", seq + "\x1a");
    ASSERT_EQ(rfutil({"describe", "qorpnqa2.dat", "answers.des"}, base.path()).status, 0);
    std::string des = base.read("answers.des");
    base.write("replace.des", des.replace(des.find("replace=n"), 9, "replace=y"));
    ASSERT_EQ(rfutil({"clone", "src.dat", "qorpnqa2.dat"}, base.path()).status, 0);
    ASSERT_EQ(rfutil({"load", "more.seq", "src.dat"}, base.path()).status, 0);
    ASSERT_EQ(rfutil({"clone", "empty.dat", "qorpnqa2.dat"}, base.path()).status, 0);
    base.write("out.seq", "the old bytes of out.seq\r\n");
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(tmp.path().c_str(), 01777), 0);
    env = {"TERM=dumb", "LC_ALL=C", "TMPDIR=" + tmp.path()};
    if (reltest::isroot()) {
      auto probe = testcommon::runprocess(with(unprivileged(), {"test", "-r", base.file("qorpnqa2.dat")}), "/", "", env);
      others = probe.status == 0;
      if (!others) why = "setpriv to nobody failed or nobody cannot read " + base.path() + ": " + probe.err;
    } else {
      why = "not run as root, so there is no second user to read as";
    }
  }

  static std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  testcommon::ProcessResult rfutil(const std::vector<std::string>& args, const std::string& dir,
                                   const std::vector<std::string>& as = {}) {
    return testcommon::runprocess(with(as, with({rfutilbin}, args)), dir, "", env);
  }

  // What a reader sees of the files of c in dir: rfutil stat, save and
  // recover of each record file, each output's bytes, rodazir's three reports (their
  // date lines left out), in that order whatever order they ran in; with
  // reportsfirst rodazir runs first. afterfirst is called once the first
  // program has run.
  std::string observe(const Case& c, const std::string& dir, const std::vector<std::string>& as,
                      bool reportsfirst = false, const std::function<void()>& afterfirst = [] {}) {
    std::string files, reports;
    int ran = 0;
    auto note = [&](std::string& into, const std::string& what, const testcommon::ProcessResult& r, bool dropdate) {
      if (ran++ == 0) afterfirst();
      std::string out = r.out;
      if (dropdate) out.erase(0, out.find('\n') + 1);
      into += "== " + what + ": status " + std::to_string(r.status) + "\n" + out + r.err;
    };
    auto readfiles = [&] {
      for (const std::string& f : c.files) {
        note(files, "stat " + f, rfutil({"stat", f}, dir, as), false);
        note(files, "save " + f, rfutil({"save", f, "-"}, dir, as), false);
        note(files, "recover " + f, rfutil({"recover", f, "-"}, dir, as), false);
      }
      for (const std::string& f : c.outputs) files += "== " + f + "\n" + testcommon::readfile(dir + "/" + f);
    };
    auto readreports = [&] {
      const std::vector<std::vector<std::string>> runs = {
          {"poll", "FAVORITE COLOR", "-o", "-"},
          {"questionnaire", "CLUB SURVEY", "-o", "-"},
          {"user", "John Doe", "CLUB SURVEY", "-o", "-"}};
      for (const auto& args : runs)
        note(reports, "rodazir " + args[0],
             testcommon::runprocess(with(as, with({reltest::rodazir()}, args)), dir, "", env), true);
    };
    if (reportsfirst) readreports();
    readfiles();
    if (!reportsfirst) readreports();
    return files + reports;
  }

  // "" when no journal the storage library would play back lies beside the
  // record files in dir, else what is wrong. Such a journal starts with
  // a byte other than zero; one that does not (a run killed before it wrote
  // the journal's header) is only an empty file.
  static std::string journalsleft(const std::vector<std::string>& files, const std::string& dir) {
    std::string left;
    for (const std::string& f : files) {
      std::string j = testcommon::readfile(dir + "/" + f + "-journal");
      if (!j.empty() && j[0] != 0) left += f + "-journal is still there; ";
    }
    return left;
  }

  // A copy of the base folder's files in a new folder.
  void fresh(const testcommon::TempDir& d) {
    for (const auto& [name, bytes] : reltest::snapshot(base.path())) d.write(name, bytes);
    chmod(d.path().c_str(), 0755);
  }

  // Runs c unkilled from the base state and gives every state it commits.
  std::vector<std::string> states(const Case& c) {
    std::vector<std::string> all;
    for (int step = 0; step <= c.steps; step++) {
      testcommon::TempDir d;
      fresh(d);
      if (step > 0) {
        std::vector<std::string> argv = argvin(c, d.path());
        if (c.steps > 1) argv.push_back(std::to_string(step));
        auto r = testcommon::runprocess(argv, d.path(), "", env);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
      }
      all.push_back(observe(c, d.path(), {}));
    }
    return all;
  }

  static std::vector<std::string> argvin(const Case& c, const std::string& dir) {
    std::vector<std::string> argv = c.argv;
    for (std::string& a : argv)
      if (a == "@") a = dir;
    return argv;
  }

  // Kills c at every write; returns the number of kill points.
  int everykill(const Case& c) {
    std::vector<std::string> good = states(c);
    int points = 0;
    for (int k = 1;; k++) {
      testcommon::TempDir d;
      fresh(d);
      auto r = testcommon::runprocess(argvin(c, d.path()), d.path(), "",
                                      with(env, {"LD_PRELOAD=" RODAZIR_CRASHPOINT, "RODAZIR_CRASH_AT=" + std::to_string(k),
                                                 "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"}));
      if (r.status != killed) {
        EXPECT_EQ(r.status, 0) << c.name << " at " << k << ": " << r.err;
        EXPECT_GT(k, 1) << c.name << ": no write was counted";
        break;
      }
      points++;
      std::string at = std::string(c.name) + ", killed at call " + std::to_string(k);
      // Made anew at the same name, a record file is empty, whatever the
      // killed run left beside it.
      for (const std::string& f : c.files) {
        testcommon::TempDir again;
        for (const auto& [name, bytes] : reltest::snapshot(d.path())) again.write(name, bytes);
        unlink(again.file(f).c_str());
        auto m = rfutil({"create", f, base.file("answers.des")}, again.path());
        EXPECT_EQ(m.status, 0) << at << ": " << m.err;
        auto s = rfutil({"save", f, "-"}, again.path());
        EXPECT_EQ(s.out, "\x1a") << at << ": a new " << f << " holds records";
        EXPECT_EQ(s.err, "0 records saved from " + f + "\n") << at;
      }
      std::set<std::string> seen;
      if (others) {
        auto before = reltest::snapshot(d.path());
        std::string o = observe(c, d.path(), unprivileged());
        EXPECT_EQ(reltest::differences(before, reltest::snapshot(d.path())), "") << at << ", read by nobody";
        EXPECT_TRUE(std::count(good.begin(), good.end(), o)) << at << ", read by nobody:\n" << o;
        seen.insert(o);
      }
      // The owner's first reader rolls the change back: rfutil (stat of the
      // first file) at odd kill points, rodazir (all five files) at even ones.
      std::string firstleft = "not run";
      std::vector<std::string> firstread = c.files;
      if (k % 2 && !firstread.empty()) firstread.resize(1);
      if (k % 2 == 0)  // rodazir opens the board's five files alone
        std::erase_if(firstread, [](const std::string& f) { return f.rfind("qorpnq", 0) != 0; });
      std::string mine = observe(c, d.path(), {}, k % 2 == 0, [&] { firstleft = journalsleft(firstread, d.path()); });
      EXPECT_TRUE(std::count(good.begin(), good.end(), mine)) << at << ":\n" << mine;
      EXPECT_EQ(firstleft, "") << at << ", after the owner's first " << (k % 2 ? "rfutil" : "rodazir");
      seen.insert(mine);
      EXPECT_EQ(seen.size(), 1u) << at << ": the owner and nobody saw different states";
      if (::testing::Test::HasFailure()) break;  // one kill point's failures are enough to read
    }
    return points;
  }

  testcommon::TempDir base, tmp;
  std::vector<std::string> env;
  bool others = false;
  std::string why;
};

TEST_P(Crash, EveryKillPointLeavesTheOldStateOrTheNew) {
  const Case& c = GetParam();
  int points = everykill(c);
  std::printf("crash harness: %s: %d kill points, %s%s\n", c.name, points,
              others ? "each read as the owner and as nobody" : "each read as the owner only: ",
              others ? "" : why.c_str());
  EXPECT_GT(points, 0);
  // The private copies of the readers who may not write are all gone.
  EXPECT_EQ(testcommon::snapshot(tmp.path()), (std::map<std::string, std::string>{}));
}

// A reader who may not write the file and cannot make a private copy
// either (no room for it) is told what happened and what to do, and the
// files stay as the killed run left them.
TEST_F(Crash, AReaderWhoCanNeitherRollBackNorCopyIsToldWhatToDo) {
  if (!others) GTEST_SKIP() << why;
  testcommon::TempDir d;
  fresh(d);
  // The first Insert's journal is written and synced, its page not yet
  // committed: a kill at any call after the journal header and before the
  // commit leaves a journal to roll back.
  int k = 1;
  for (; k < 200 && journalsleft({answers}, d.path()).empty(); k++) {
    testcommon::TempDir scratch;
    fresh(scratch);
    auto r = testcommon::runprocess({rfutilbin, "load", "more.seq", answers}, scratch.path(), "",
                                    with(env, {"LD_PRELOAD=" RODAZIR_CRASHPOINT, "RODAZIR_CRASH_AT=" + std::to_string(k),
                                               "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"}));
    ASSERT_EQ(r.status, killed) << r.err;
    if (journalsleft({answers}, scratch.path()).empty()) continue;
    for (const auto& [name, bytes] : reltest::snapshot(scratch.path())) d.write(name, bytes);
  }
  ASSERT_FALSE(journalsleft({answers}, d.path()).empty());
  auto before = reltest::snapshot(d.path());
  std::vector<std::string> nocopy = with(env, {"TMPDIR=/proc/self"});
  auto s = testcommon::runprocess(with(unprivileged(), {rfutilbin, "stat", answers}), d.path(), "", nocopy);
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("rfutil stat: qorpnqa2.dat: cannot open: pre-image open error (status 14): "
                       "qorpnqa2.dat-journal: an interrupted change must be rolled back by a user who may "
                       "write qorpnqa2.dat (cannot copy it into /proc/self: "),
            std::string::npos)
      << s.err;
  auto r = testcommon::runprocess(with(unprivileged(), {reltest::rodazir(), "poll", "FAVORITE COLOR", "-o", "-"}),
                                  d.path(), "", nocopy);
  EXPECT_EQ(r.status, 90);
  EXPECT_NE(r.err.find("BTRIEVE OPEN ERROR 14 ON FILE \"qorpnqa2.dat\""), std::string::npos) << r.err;
  EXPECT_EQ(reltest::differences(before, reltest::snapshot(d.path())), "");
  // The owner's next Open rolls it back.
  EXPECT_NE(rfutil({"stat", answers}, d.path()).out.find("Total Records = 6\n"), std::string::npos);
  EXPECT_EQ(journalsleft({answers}, d.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Writers, Crash, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
