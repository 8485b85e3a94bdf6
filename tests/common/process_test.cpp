// The child-process helper: status, streams, directory, environment, deadline.
#include "tests/common/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/common/tempdir.h"

namespace {

using testcommon::runprocess;
using testcommon::TempDir;

TEST(RunProcess, CollectsStreamsAndExitStatus) {
  TempDir dir;
  // cat ends only at end of input, so reaching the echo and exit 3 also shows that runprocess
  // closes the child's stdin once the input is sent.
  auto r = runprocess({"sh", "-c", "cat; echo to-err >&2; exit 3"}, dir.path(), "from stdin\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.timedout);
  EXPECT_EQ(r.out, "from stdin\n");
  EXPECT_EQ(r.err, "to-err\n");
}

TEST(RunProcess, SignalGivesShellStyleStatus) {
  TempDir dir;
  auto r = runprocess({"sh", "-c", "kill -TERM $$"}, dir.path());
  EXPECT_EQ(r.status, 128 + SIGTERM);
}

TEST(RunProcess, RunsInTheDirectoryWithTheEnvironmentChanges) {
  TempDir dir;
  // Changes apply in order, so the later "-RODAZIR_B" removes the value just added. The "-unset"
  // default prints only for a missing variable, not for an empty one.
  auto r = runprocess({"sh", "-c", "pwd; echo \"$RODAZIR_A|${RODAZIR_B-unset}\""}, dir.path(), "",
                      {"RODAZIR_A=1 2", "RODAZIR_B=x", "-RODAZIR_B"});
  char real[4096];
  // The shell's pwd can give the path with symbolic links resolved, as when TMPDIR runs through
  // one, so the expected path is resolved too.
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(r.out, std::string(real) + "\n1 2|unset\n");
}

// What the caller's shell has set does not reach the child: only the fixed
// PATH, the sanitizer settings and what the test gives.
TEST(RunProcess, ChildStartsFromACleanEnvironment) {
  TempDir dir;
  const char* names[] = {"LC_ALL", "LANG", "TERM", "HOME", "RODAZIR_TEST_GONE", "UBSAN_OPTIONS"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* n : names)
    if (const char* v = getenv(n)) saved.emplace_back(n, v);
  setenv("LC_ALL", "C", 1);
  setenv("LANG", "C", 1);
  setenv("TERM", "xterm", 1);
  setenv("RODAZIR_TEST_GONE", "x", 1);
  setenv("UBSAN_OPTIONS", "print_stacktrace=1", 1);
  auto r = runprocess({"env"}, dir.path(), "", {"LANG=C.UTF-8"});
  // Built before the variables are put back, because it must read the same values the child was
  // started with. Its order is that of baseenv.
  std::string want = "PATH=/usr/local/bin:/usr/bin:/bin\n";
  for (const char* n : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
    if (const char* v = getenv(n)) want += std::string(n) + "=" + v + "\n";
  // All are cleared first: a name the caller never had is not in saved and must end up unset
  // again.
  for (const char* n : names) unsetenv(n);
  for (const auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
  EXPECT_NE(want.find("UBSAN_OPTIONS=print_stacktrace=1\n"), std::string::npos);
  EXPECT_EQ(r.out, want + "LANG=C.UTF-8\n");
}

TEST(RunProcess, StandardStreamsAreNoTerminal) {
  TempDir dir;
  auto r = runprocess({"sh", "-c", "[ -t 0 ] || [ -t 1 ] || [ -t 2 ] || echo none"}, dir.path());
  EXPECT_EQ(r.out, "none\n");
}

TEST(RunProcess, DeadlineKillsTheChild) {
  TempDir dir;
  auto r = runprocess({"sleep", "30"}, dir.path(), "", {}, 200);
  EXPECT_TRUE(r.timedout);
  EXPECT_EQ(r.status, 128 + SIGKILL);
}

TEST(RunProcess, MissingProgramIsNotStarted) {
  TempDir dir;
  // Only non-zero is asked for: a failed spawn leaves -1, while POSIX also allows a child that
  // exits with 127.
  auto r = runprocess({"/nonexistent/program"}, dir.path());
  EXPECT_NE(r.status, 0);
}

TEST(TempDirTest, WritesReadsAndRemovesItself) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    // The length 3 keeps the zero byte; without it the string would end after "x".
    dir.write("a.bin", std::string("x\0y", 3));
    EXPECT_EQ(dir.read("a.bin"), std::string("x\0y", 3));
    EXPECT_EQ(dir.read("missing"), "");
  }
  EXPECT_EQ(testcommon::readfile(path + "/a.bin"), "");
  // readfile gives "" for an empty file as well, so this check proves the removal.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
