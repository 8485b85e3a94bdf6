#pragma once
// Runs a program as a real child process: given directory, standard input
// bytes and environment; captures standard output, standard error and the
// exit status. No shell is involved. The child starts from a clean
// environment, so what the caller's shell has set (a locale, TERM, LC_ALL)
// never changes what a test sees: only what the test gives is there.
//
//   auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/rodazir", "/x"}, dir.path(),
//                                   "", {"TERM=dumb"});
//   EXPECT_EQ(r.status, 0);  EXPECT_NE(r.out.find("RODAZIR"), std::string::npos);
#include <string>
#include <vector>

namespace testcommon {

struct ProcessResult {
  int status = -1;      // exit status, 128+n after signal n, -1 when not started
  bool timedout = false;  // killed at the deadline
  std::string out, err;   // everything written to standard output and error
};

// argv[0] is looked up on PATH when it holds no "/". The child's environment
// is baseenv() with the env entries applied: "NAME=value" adds or replaces
// NAME, "-NAME" removes it.
// Stdin is a pipe fed with input and then closed; stdout and stderr are pipes,
// so the child has no terminal on them. The child is killed after timeoutms.
ProcessResult runprocess(const std::vector<std::string>& argv, const std::string& dir,
                         const std::string& input = "",
                         const std::vector<std::string>& env = {}, int timeoutms = 30000);

// The environment every child starts from: PATH=/usr/local/bin:/usr/bin:/bin,
// and the sanitizers' settings of this run (ASAN_OPTIONS, UBSAN_OPTIONS,
// LSAN_OPTIONS) and TMPDIR when the caller has them. No locale, no TERM, no
// HOME: a test names those it needs.
std::vector<std::string> baseenv();

// baseenv() with the changes above applied ("NAME=value" list).
std::vector<std::string> withenv(const std::vector<std::string>& changes);

}  // namespace testcommon
