// Data set, child runs and directory snapshots of the reliability tests.
#include "tests/reliability/relfixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace reltest {

// Changed, added and vanished names.
std::string differences(const Snapshot& before, const Snapshot& after) {
  std::string out;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end()) out += "vanished: " + name + "\n";
    else if (it->second != bytes) out += "changed: " + name + "\n";
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) out += "appeared: " + name + "\n";
  return out;
}

// The snapshot less the allowed names.
Snapshot without(Snapshot after, const std::vector<std::string>& allowed) {
  for (const std::string& name : allowed) after.erase(name);
  return after;
}

// Two definitions, their questions, answers, completions and tallies.
pqdata::DataSet dataset(size_t questionbytes) {
  auto text = [questionbytes](std::string t) {
    while (t.size() < questionbytes) t += "\rAnd some more words to make the question longer.";
    if (t.size() > 1999) t.resize(1999);
    return t;
  };
  pqdata::DataSet d;
  d.definitions = {{"FAVORITE COLOR", 1, false}, {"CLUB SURVEY", 2, false}};
  d.questions = {
      {"FAVORITE COLOR", 0, 4, {"Red", "Green", "Blue"}, text("Which colour do you like best?")},
      {"FAVORITE COLOR", 1, 7, {"Yes", "No"}, text("Do you like this poll?")},
      {"CLUB SURVEY", 0, 1, {}, text("What is your name?")},
      {"CLUB SURVEY", 1, 4, {"Daily", "Weekly", "Never"}, text("How often do you call?")},
  };
  d.answers = {
      {"CLUB SURVEY", "John Doe", 0, "John\rDoe"}, {"CLUB SURVEY", "John Doe", 1, "B"},
      {"CLUB SURVEY", "Ann Lee", 0, "Ann"},        {"CLUB SURVEY", "Ann Lee", 1, "A"},
      {"FAVORITE COLOR", "John Doe", 0, "C"},      {"FAVORITE COLOR", "John Doe", 1, "A"},
  };
  d.completions = {{"John Doe", "CLUB SURVEY"}, {"Ann Lee", "CLUB SURVEY"},
                   {"John Doe", "FAVORITE COLOR"}};
  d.tallies = {{"FAVORITE COLOR", {{0, {3, 5, 1}}, {1, {7, 2}}}},
               {"CLUB SURVEY", {{1, {1, 1, 0}}}}};
  return d;
}

// The data set as five files in dir.
void buildfiles(const std::string& dir, size_t questionbytes) {
  pqdata::build(dir, dataset(questionbytes));
}

std::string rodazir() { return RODAZIR_BIN_DIR "/rodazir"; }

// rodazir without a terminal: the headless display, keys from the empty input.
testcommon::ProcessResult runbatch(const std::string& dir, const std::vector<std::string>& args,
                                   int timeoutms) {
  std::vector<std::string> argv = {rodazir()};
  argv.insert(argv.end(), args.begin(), args.end());
  return testcommon::runprocess(argv, dir, "", {"TERM=dumb"}, timeoutms);
}

// The message of the last entry: the last non-empty line after its two
// stamp words (date, time).
std::string lastlog(const std::string& dir) {
  std::string log = testcommon::readfile(dir + "/RODODI.OUT");
  size_t end = log.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  size_t start = log.rfind('\n', end);
  size_t from = start == std::string::npos ? 0 : start + 1;
  std::string line = log.substr(from, end + 1 - from);
  size_t first = line.find(' ');
  size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
  return second == std::string::npos ? line : line.substr(second + 1);
}

// Bisects for the first limit at which the usage screen runs.
int startfloor(const std::vector<std::string>& env) {
  testcommon::TempDir empty;
  return lowestlimit([&](int kib) {
    std::string cmd = "ulimit -v " + std::to_string(kib) + " && exec '" + rodazir() + "' /?";
    return testcommon::runprocess({"sh", "-c", cmd}, empty.path(), "", env).status == 0;
  }, 1000, 65536, 4);
}

// Bisection: ok fails at lo (or lo is the answer), holds at hi.
int lowestlimit(const std::function<bool(int)>& ok, int lo, int hi, int step) {
  if (!ok(hi)) return -1;
  if (ok(lo)) return lo;
  while (hi - lo > step) {
    int mid = lo + (hi - lo) / 2;
    (ok(mid) ? hi : lo) = mid;
  }
  return hi;
}

// Starts the child in dir, from the clean environment of runprocess.
Spawned::Spawned(const std::vector<std::string>& argv, const std::string& dir) {
  std::string out = files.file("output");
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env = testcommon::withenv({"TERM=dumb", "LANG=C.UTF-8"});
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
}

// Kills a child that is still running.
Spawned::~Spawned() {
  if (pid > 0 && status < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// Polls for the end of the child, taking its CPU time.
int Spawned::wait(int timeoutms) {
  for (int waited = 0; status < 0 && pid > 0; waited += 5) {
    int ws = 0;
    struct rusage ru;
    pid_t r = wait4(pid, &ws, WNOHANG, &ru);
    if (r == pid) {
      status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
      cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
      break;
    }
    if (waited >= timeoutms) return -1;
    usleep(5000);
  }
  return status;
}

std::string Spawned::output() const { return testcommon::readfile(files.file("output")); }

// Mounts the tmpfs.
TmpfsMount::TmpfsMount(const std::string& d, const std::string& options) : dir(d) {
  mkdir(dir.c_str(), 0755);
  auto r = testcommon::runprocess({"mount", "-t", "tmpfs", "-o", options, "tmpfs", dir}, "/");
  ok = r.status == 0;
  error = r.err;
}

// Unmounts it again.
TmpfsMount::~TmpfsMount() {
  if (ok) testcommon::runprocess({"umount", dir}, "/");
}

// Remounts with other options.
bool TmpfsMount::remount(const std::string& options) {
  auto r = testcommon::runprocess({"mount", "-o", "remount," + options, dir}, "/");
  error = r.err;
  return r.status == 0;
}

int isroot() { return geteuid() == 0 ? 1 : 0; }

// Compiled with AddressSanitizer?
int sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return 1;
#endif
#endif
  return 0;
}

}  // namespace reltest
