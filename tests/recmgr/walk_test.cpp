// A run of Get Next and Get Previous calls steps a kept statement within the
// held read; every other call, an idle point and another process's write in
// between must give exactly what a fresh lookup per call gives. The same
// script runs twice on copies of one file: once as it comes, once with the
// Gets carrying a lock bias, which the engine serves without a held read and
// so by a fresh lookup each.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

// Records: key 0 a 2-byte value with duplicates (bytes 1-2), key 1 a unique
// 2-byte value (bytes 3-4), a tag byte at 5.
std::string record(int k0, int k1, char tag) { return rmtest::le(k0, 2) + rmtest::le(k1, 2) + tag; }

enum Kind { get, ins, upd, del, stat, direct, idle, other, pause };
struct Step {
  Kind kind;
  int code = 0;
  int k = 0;
  std::string value = "";
};

// Another process inserts a record just after the value 20 group on key 0 and
// deletes the record with key 1 value 31; exit 0 when both were done.
int otherwrite(const std::string& path) {
  RmFile f;
  if (f.open(path) != 0) return 1;
  int st, tries = 0;
  while ((st = f.insert(record(20, 90, 'o'))) == 84 && tries++ < 500) usleep(1000);
  if (st != 0) return 2;
  if (f.get(opgetequal, 1, rmtest::le(31, 2)) != 0) return 3;
  tries = 0;
  while ((st = f.remove(1)) == 84 && tries++ < 500) usleep(1000);
  if (st != 0) return 4;
  return f.close() == 0 ? 0 : 5;
}

// Runs the script on the file; fresh=1 adds a lock bias to every Get.
// Each call's status, data length, record and key buffer, one line each.
std::vector<std::string> run(const std::string& path, const std::vector<Step>& script, int fresh) {
  std::vector<std::string> seen;
  RmFile f;
  EXPECT_EQ(f.open(path), 0);
  uint32_t pos = 0;
  for (const Step& s : script) {
    int st = 0, bias = fresh ? 100 : 0;
    switch (s.kind) {
      case get: st = f.get(s.code + bias, s.k, s.value); break;
      case ins: st = f.insert(s.value, s.k); break;
      case upd: st = f.update(s.value, s.k); break;
      case del: st = f.remove(s.k); break;
      case stat: { std::string out; st = f.stat(out); break; }
      case direct: st = f.position(&pos); if (st == 0) st = f.direct(pos, s.k); break;
      case idle: recmgr::idle(); continue;
      case pause: usleep(25000); continue;
      case other: {
        recmgr::idle();
        pid_t pid = fork();
        if (pid == 0) _exit(otherwrite(path));
        int ws = 0;
        waitpid(pid, &ws, 0);
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;
        continue;
      }
    }
    seen.push_back(std::to_string(st) + " " + std::to_string(f.datalen) + " " + f.rec + " " +
                   f.key.substr(0, 2));
  }
  EXPECT_EQ(f.close(), 0);
  return seen;
}

TEST(Walk, KeptWalksGiveWhatAFreshLookupGives) {
  testcommon::TempDir dir;
  std::string base = dir.file("w.dat");
  {
    RmFile f;
    ASSERT_EQ(f.make(base, rmtest::createbuffer(8, 512, {{{1, 2, kfdup | kfmod, ktunsigned}},
                                                          {{3, 2, kfmod, ktunsigned}}})), 0);
    int n = 0;
    for (int v : {10, 10, 20, 20, 20, 30, 40, 40, 50}) {
      ASSERT_EQ(f.insert(record(v, 30 + n, char('a' + n))), 0);
      n++;
    }
  }
  const int next = opgetnext, prev = opgetprev, keynext = opgetnext + keyonlybias;
  const std::vector<Step> script = {
      {get, opgetfirst, 0}, {get, next, 0}, {get, next, 0}, {get, prev, 0}, {get, prev, 0},
      {get, prev, 0}, {get, prev, 0}, {get, next, 0}, {get, next, 0}, {get, next, 1},
      {get, next, 0}, {get, keynext, 0}, {get, next, 0}, {get, opgetequal, 0, rmtest::le(20, 2)},
      {get, next, 0}, {ins, 0, 0, record(20, 80, 'i')}, {get, next, 0}, {get, next, 0},
      {upd, 0, 0, record(45, 99, 'u')}, {get, next, 0}, {get, prev, 0}, {stat}, {get, next, 0},
      {direct, 0, 1}, {get, next, 1}, {get, next, 0}, {get, opgetfirst, 0}, {get, next, 0},
      {get, next, 0}, {idle}, {get, next, 0}, {other}, {get, next, 0}, {get, next, 0},
      {get, next, 0}, {pause}, {get, next, 0}, {del, 0, 0}, {get, next, 0}, {get, opgetlast, 0},
      {get, next, 0}, {get, next, 0}, {get, prev, 0}, {get, prev, 0}, {get, opgetfirst, 1},
      {get, next, 1}, {get, next, 1}, {get, next, 0}, {get, next, 1}, {get, opgetlast, 0},
      {get, prev, 0}, {get, prev, 0}, {get, prev, 0}, {get, prev, 0}, {get, prev, 0},
      {get, prev, 0}, {get, prev, 0}, {get, prev, 0}, {get, prev, 0}, {get, prev, 0},
      {get, prev, 0}, {get, prev, 0}, {get, prev, 0}};
  std::string a = dir.file("a.dat"), b = dir.file("b.dat");
  std::filesystem::copy_file(base, a);
  std::filesystem::copy_file(base, b);
  std::vector<std::string> walked = run(a, script, 0), plain = run(b, script, 1);
  ASSERT_EQ(walked.size(), plain.size());
  for (size_t i = 0; i < walked.size(); i++) EXPECT_EQ(walked[i], plain[i]) << "call " << i;
  // The script reaches both ends and the other process's record.
  int ends = 0, theirs = 0;
  for (const std::string& l : walked) {
    ends += l.rfind("9 ", 0) == 0;
    theirs += l.find(record(20, 90, 'o')) != std::string::npos;
  }
  EXPECT_GE(ends, 2);
  EXPECT_GE(theirs, 1);
}

}  // namespace
