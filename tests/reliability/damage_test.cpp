// Damaged record files, read by the real program: index entries moved away
// from their records, and single bytes changed over every page of each of
// the five files, in the engine's own form and in both legacy forms. Every
// run ends within its time limit with status 0, 1 (the report asked for was
// not produced) or 90 (the fatal path), and writes no more than the
// undamaged run: a damaged file never makes the program hang, loop or fill
// the disk.
//
// The single-byte campaign runs a sample of offsets in every page here; the
// environment variable RODAZIR_DAMAGE_STEP=N runs every N-th offset of every
// page instead (N=1: every byte), RODAZIR_DAMAGE_JOBS=N that many runs at a
// time (12); tests/reliability/damage-campaign runs it so.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "pqrecords/layouts.h"
#include "tests/common/tmux.h"
#include "tests/recmgr/sqlfile.h"
#include "tests/recmgr_legacy/lhfixture.h"
#include "tests/reliability/relfixture.h"

namespace {

// A record file and the report that reads it.
struct Target {
  const char* file;
  std::vector<std::string> args;
};

const std::vector<Target>& targets() {
  static const std::vector<Target> t = {
      {compname, {"/u", "John", "Doe", "/CLUB", "SURVEY", "/f", "rep.txt"}},
      {defname, {"/q", "CLUB", "SURVEY", "/f", "rep.txt"}},
      {questname, {"/q", "CLUB", "SURVEY", "/f", "rep.txt"}},
      {ansname, {"/q", "CLUB", "SURVEY", "/f", "rep.txt"}},
      {tallyname, {"/p", "FAVORITE", "COLOR", "/f", "rep.txt"}},
  };
  return t;
}

struct Outcome {
  bool timedout = false;
  int status = -1;
  size_t report = 0, output = 0;  // bytes of the report file, of stdout and stderr
  std::string err;
};

// A run that has not ended by then loops (a sound one ends in well under a second;
// the bound is generous so that a busy machine only makes it wait).
constexpr int runlimitms = 60000;

// How much longer than the undamaged report a damaged one may be. A changed
// byte inside a record changes what that record shows (a count 5 read as
// 105, a text's end moved up to the end of its field): at most one record's
// text, and no record of the five files shows more than 2000 bytes. A loop
// writes without end.
constexpr size_t recordbytes = 4096;

// Runs rodazir in dir, its file writes capped a little above capbytes and
// the margin a damaged record may add (ulimit -f, 512-byte blocks): a report
// that grew without end is killed by SIGXFSZ instead of filling the disk.
Outcome run(const std::string& dir, const std::vector<std::string>& args, size_t capbytes) {
  unlink((dir + "/rep.txt").c_str());
  unlink((dir + "/RODODI.OUT").c_str());
  std::string cmd = "ulimit -f " + std::to_string((capbytes + recordbytes) / 512 + 2) + " && exec '" +
                    reltest::rodazir() + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  auto r = testcommon::runprocess({"sh", "-c", cmd}, dir, "", {"TERM=dumb"}, runlimitms);
  Outcome o;
  o.timedout = r.timedout;
  o.status = r.status;
  o.report = testcommon::readfile(dir + "/rep.txt").size();
  o.output = r.out.size() + r.err.size();
  o.err = r.err;
  return o;
}

// The fatal box and its notices, beyond what an undamaged run prints.
constexpr size_t boxbytes = 4096;

// What a damaged run may end with and write, against the undamaged run.
std::string judge(const Outcome& o, const Outcome& whole) {
  if (o.timedout) return "did not end within " + std::to_string(runlimitms) + " ms";
  if (o.status != 0 && o.status != 1 && o.status != 90) return "status " + std::to_string(o.status);
  if (o.report > whole.report + recordbytes)
    return "report of " + std::to_string(o.report) + " bytes (undamaged " + std::to_string(whole.report) + ")";
  if (o.output > whole.output + boxbytes) return "output of " + std::to_string(o.output) + " bytes";
  return "";
}

// The five files of the data set in dir, in the form given: 0 the engine's
// own, 5 pre-6 legacy, 6 6.x legacy.
void buildform(const std::string& dir, int form) {
  reltest::buildfiles(dir);
  if (form == 0) return;
  for (const Target& t : targets()) {
    std::string path = dir + "/" + t.file;
    legacygen::Plan plan = lhtest::planfromfile(path, form);
    lhtest::writefile(path, legacygen::build(plan).bytes);
  }
}

// The page size of a file: SQLite's for the engine's own form, the page size
// in the legacy header otherwise.
size_t pagesize(const std::string& path, int form) {
  if (form != 0) return lhtest::planfromfile(path, form).ps;
  std::string head = testcommon::readfile(path).substr(0, 100);
  size_t ps = size_t(uint8_t(head[16])) << 8 | uint8_t(head[17]);
  return ps == 1 ? 65536 : ps;
}

// The undamaged files of one form, and the undamaged run of each target.
struct Base {
  int form = 0;
  std::vector<std::string> bytes;  // per target
  std::vector<Outcome> whole;      // per target
};

Base makebase(int form) {
  Base b;
  b.form = form;
  testcommon::TempDir dir;
  buildform(dir.path(), form);
  for (const Target& t : targets()) b.bytes.push_back(testcommon::readfile(dir.file(t.file)));
  for (const Target& t : targets()) b.whole.push_back(run(dir.path(), t.args, 1 << 20));
  return b;
}

// One damaged run: the base's files with one of them changed by damage.
struct Job {
  const Base* base;
  size_t target;
  std::string label;
  std::function<void(const std::string& path)> damage;
};

// Runs the jobs, several at a time (a batch run spends most of its time in
// its closing pause); returns the failures, one line each, and counts the
// runs that ended through the fatal path.
std::string runjobs(const std::vector<Job>& jobs, int* fatal) {
  std::mutex m;
  std::string failures;
  size_t next = 0;
  *fatal = 0;
  auto worker = [&] {
    testcommon::TempDir dir;
    for (;;) {
      size_t i;
      {
        std::lock_guard<std::mutex> g(m);
        if (next == jobs.size()) return;
        i = next++;
      }
      const Job& j = jobs[i];
      for (size_t t = 0; t < targets().size(); t++) lhtest::writefile(dir.file(targets()[t].file), j.base->bytes[t]);
      j.damage(dir.file(targets()[j.target].file));
      const Outcome& whole = j.base->whole[j.target];
      Outcome o = run(dir.path(), targets()[j.target].args, whole.report);
      std::string why = judge(o, whole);
      std::lock_guard<std::mutex> g(m);
      *fatal += o.status == 90;
      if (!why.empty()) failures += j.label + ": " + why + "\n";
    }
  };
  const char* jobsenv = std::getenv("RODAZIR_DAMAGE_JOBS");
  int parallel = jobsenv ? std::max(1, std::atoi(jobsenv)) : 12;
  std::vector<std::thread> pool;
  for (int i = 0; i < parallel; i++) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();
  return failures;
}

std::string formname(int form) { return form == 0 ? "own" : form == 5 ? "pre-6" : "6.x"; }

// SQL that moves the first entry of key k (in index order) to the top of its
// index, away from its record.
std::string firsttotop(int k) {
  std::string key = "k = " + std::to_string(k);
  return "UPDATE rmidx SET sk = CAST((SELECT max(sk) FROM rmidx WHERE " + key + ") || X'00' AS BLOB) WHERE " +
         key + " AND (sk, seq) = (SELECT sk, seq FROM rmidx WHERE " + key + " ORDER BY sk, seq LIMIT 1)";
}

// Index entries moved away from their records (an index page whose bytes
// changed): the oldest entry of each key of every file moved to just after
// the entry a third, two thirds or all the way up its index, or to the bottom,
// and the first entry moved to the top. A walk that meets such an entry used
// to come back to the same records without end.
TEST(DamagedFiles, MovedIndexEntriesEndEveryRun) {
  Base base = makebase(0);
  std::vector<Job> jobs;
  for (size_t t = 0; t < targets().size(); t++) {
    ASSERT_EQ(base.whole[t].status, 0) << targets()[t].file << base.whole[t].err;
    for (int k = 0; k < 3; k++) {
      std::string key = "k = " + std::to_string(k);
      for (int third = 0; third <= 4; third++) {
        std::string to = third == 4 ? "X'00'"
                                    : "(SELECT sk FROM rmidx WHERE " + key + " ORDER BY sk, seq LIMIT 1 OFFSET " +
                                          "(SELECT (count(*) - 1) * " + std::to_string(third) + " / 3 FROM rmidx WHERE " +
                                          key + ")) || X'00'";
        // (|| makes text, which sorts before every blob: cast back.)
        std::string update = "UPDATE rmidx SET sk = CAST(" + to + " AS BLOB) WHERE " + key +
                             " AND id = (SELECT min(id) FROM rmidx WHERE " + key + ")";
        jobs.push_back({&base, t, std::string(targets()[t].file) + " key " + std::to_string(k) + " to " +
                                      std::to_string(third) + "/3",
                        [update](const std::string& path) { rmtest::sqlonfile(path, update); }});
      }
      jobs.push_back({&base, t, std::string(targets()[t].file) + " key " + std::to_string(k) + " first to top",
                      [k](const std::string& path) { rmtest::sqlonfile(path, firsttotop(k)); }});
    }
  }
  int fatal = 0;
  EXPECT_EQ(runjobs(jobs, &fatal), "");
  EXPECT_GT(fatal, 0);
}

// The interactive list of questionnaires over a definition file whose first
// entry was moved to the top: the list used to walk it without end, deaf to
// every key. Now the program ends through the fatal path at once (or, where
// the walk does not meet the entry, answers ESC).
TEST(DamagedFiles, InteractiveListOverAMovedEntryEnds) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  rmtest::sqlonfile(dir.file(defname), firsttotop(0));
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(reltest::rodazir(), dir.path(), {"LANG=C.UTF-8"}));
  ASSERT_TRUE(t.waitfor("Press ESC to quit.", 10000)) << t.capture();
  t.keys({"Down", "Down", "Enter"});
  int status = t.waitexit(3000);
  for (int i = 0; i < 4 && status == -1; i++) {
    t.keys({"Escape"});
    status = t.waitexit(1000);
  }
  EXPECT_EQ(status, 90) << t.capture();
  EXPECT_EQ(reltest::lastlog(dir.path()), "BTRIEVE QUERY-NP ERROR 2 ON FILE \"qorpnqp2.dat\"");
  EXPECT_EQ(t.sttyafter(), t.sttybefore());
}

// Single bytes changed over every page of each file in each form.
TEST(DamagedFiles, SingleBytesOverEveryPage) {
  const char* stepenv = std::getenv("RODAZIR_DAMAGE_STEP");
  size_t step = stepenv ? size_t(std::max(1, std::atoi(stepenv))) : 0;
  // Sampled: this many offsets per page (fewer under the sanitizers, where a
  // run takes several times as long).
  int perpage = reltest::sanitized() ? 2 : 3;
  std::mt19937 gen(14);
  std::vector<Base> bases;
  for (int form : {0, 5, 6}) bases.push_back(makebase(form));
  std::vector<Job> jobs;
  for (const Base& b : bases) {
    testcommon::TempDir dir;
    buildform(dir.path(), b.form);
    for (size_t t = 0; t < targets().size(); t++) {
      ASSERT_EQ(b.whole[t].status, 0) << formname(b.form) << " " << targets()[t].file << b.whole[t].err;
      const std::string& bytes = b.bytes[t];
      size_t ps = pagesize(dir.file(targets()[t].file), b.form);
      ASSERT_GT(ps, 0u);
      for (size_t page = 0; page * ps < bytes.size(); page++) {
        size_t from = page * ps, end = std::min(bytes.size(), from + ps);
        std::vector<size_t> offsets;
        if (step) {
          for (size_t at = from; at < end; at += step) offsets.push_back(at);
        } else {
          for (int i = 0; i < perpage; i++) offsets.push_back(from + gen() % (end - from));
        }
        for (size_t at : offsets) {
          char x = char(1 + gen() % 255);
          jobs.push_back({&b, t, formname(b.form) + " " + targets()[t].file + " byte " + std::to_string(at),
                          [at, x](const std::string& path) {
                            std::string d = testcommon::readfile(path);
                            d[at] = char(d[at] ^ x);
                            lhtest::writefile(path, d);
                          }});
        }
      }
    }
  }
  int fatal = 0;
  std::string failures = runjobs(jobs, &fatal);
  EXPECT_EQ(failures, "");
  int failed = int(std::count(failures.begin(), failures.end(), '\n'));
  size_t bytes = 0;
  for (const Base& b : bases)
    for (const std::string& f : b.bytes) bytes += f.size();
  std::printf("damage campaign: %zu bytes in 15 files, %zu runs, %d through the fatal path, %d failed\n", bytes,
              jobs.size(), fatal, failed);
  RecordProperty("runs", int(jobs.size()));
  RecordProperty("fatal", fatal);
  EXPECT_GT(fatal, 0);
}

}  // namespace
