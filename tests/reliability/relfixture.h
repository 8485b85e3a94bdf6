#pragma once
// Shared ground of the fault, terminal and concurrency tests: a small data
// set written into real record files, runs of the real rodazir as a child
// process, and snapshots of a directory to prove that nothing was changed,
// added or lost.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "tools/pqdata/pqdata.h"

namespace reltest {

// Every entry of a directory with its bytes (testcommon::snapshot).
using Snapshot = std::map<std::string, std::string>;
using testcommon::snapshot;

// Names that differ between two snapshots (changed, added or gone), one per
// line; "" when they are the same.
std::string differences(const Snapshot& before, const Snapshot& after);

// after without the names in allowed (files a run may add: the error log, a
// report file).
Snapshot without(Snapshot after, const std::vector<std::string>& allowed);

// The data set of these tests: a poll "FAVORITE COLOR" and a questionnaire
// "CLUB SURVEY" with tallies, answers of two users and their completions.
// questionbytes makes each question text at least that long (for reports
// larger than a small file system).
pqdata::DataSet dataset(size_t questionbytes = 0);

// Creates the five files of dataset() in dir.
void buildfiles(const std::string& dir, size_t questionbytes = 0);

// The path of rodazir.
std::string rodazir();

// Runs rodazir in dir with the arguments (after the program name), no
// terminal, standard input empty.
testcommon::ProcessResult runbatch(const std::string& dir, const std::vector<std::string>& args,
                                   int timeoutms = 30000);

// The last log entry's message in dir/RODODI.OUT (date and time cut off), "".
std::string lastlog(const std::string& dir);

// The lowest address-space limit (ulimit -v, KiB) at which
// rodazir gets through its start-up: the usage screen, headless, ends with 0.
// Below it the program does not run at all (the loader or the C++ run-time's
// static set-up fails before the program's first line).
// Found by bisection to within 4 KiB; env as for runprocess (the locale
// changes how much the start-up takes). -1 when it does not run at 64 MiB.
int startfloor(const std::vector<std::string>& env);

// The lowest limit in [lo, hi] KiB at which ok(kib) holds, to within step
// KiB, by bisection (taking ok to hold from some limit on); -1 when it does
// not hold at hi.
int lowestlimit(const std::function<bool(int)>& ok, int lo, int hi, int step);

// A child process running beside the test (no shell): stdin /dev/null,
// stdout and stderr into a file of its own.
class Spawned {
 public:
  Spawned(const std::vector<std::string>& argv, const std::string& dir);
  ~Spawned();  // kills it when still running
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  // Waits up to timeoutms; the exit status (128+n after signal n), -1 at the deadline.
  int wait(int timeoutms);
  // What it wrote so far.
  std::string output() const;
  // CPU seconds (user and system) it used, once it has ended.
  double cpuseconds() const { return cpu; }

 private:
  int pid = -1;
  int status = -1;
  double cpu = 0;
  testcommon::TempDir files;
};

// A tmpfs mounted on a directory while the object lives (root only).
class TmpfsMount {
 public:
  // Mounts a tmpfs with the given mount options ("size=4k") on dir.
  TmpfsMount(const std::string& dir, const std::string& options);
  ~TmpfsMount();  // unmounts
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool mounted() const { return ok; }
  // Remounts with other options ("ro"); false when that failed.
  bool remount(const std::string& options);
  // What mount said when it failed.
  const std::string& why() const { return error; }

 private:
  std::string dir, error;
  bool ok = false;
};

// 1 when the tests run as root (mounts work; permissions do not stop root).
int isroot();

// 1 when this test program runs under AddressSanitizer (address-space limits
// then mean nothing).
int sanitized();

}  // namespace reltest
