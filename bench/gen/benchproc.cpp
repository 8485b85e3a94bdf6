// benchproc [-n RUNS] [-C DIR] [-i INFILE] [-o OUTFILE] -- COMMAND [ARGS...]
// Runs COMMAND RUNS times (default 5) in DIR with standard input from INFILE
// and standard output to OUTFILE (default /dev/null for both), each run timed
// from fork to exit, and prints one line:
//   median_ms M min_ms A max_ms B peak_rss_kb K runs N
// where the peak resident memory is the largest of the runs. Exits 1 when a
// run fails or ends with a status other than 0.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  int runs = 5;
  std::string dir = ".", in = "/dev/null", out = "/dev/null";
  char** command = nullptr;
};

// Reads the options up to "--"; 0 on a bad command line.
int parse(Options& o, int argc, char** argv) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) return 0;
    if (!std::strcmp(argv[i], "-n")) o.runs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "-C")) o.dir = argv[i + 1];
    else if (!std::strcmp(argv[i], "-i")) o.in = argv[i + 1];
    else if (!std::strcmp(argv[i], "-o")) o.out = argv[i + 1];
    else return 0;
  }
  if (i + 1 >= argc || o.runs < 1) return 0;
  o.command = argv + i + 1;
  return 1;
}

// Child side: directory, standard streams, then the command.
[[noreturn]] void child(const Options& o) {
  int in = open(o.in.c_str(), O_RDONLY);
  int out = open(o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || chdir(o.dir.c_str()) != 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  close(in);
  close(out);
  execvp(o.command[0], o.command);
  _exit(127);
}

// One run: its wall time in milliseconds and peak memory; -1 on failure.
double runonce(const Options& o, long* rsskb) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) child(o);
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return -1;
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  *rsskb = std::max(*rsskb, ru.ru_maxrss);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "benchproc: %s ended with status %d\n", o.command[0],
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return -1;
  }
  return ms;
}

}  // namespace

// Runs the command the given number of times and prints the figures.
int main(int argc, char** argv) {
  Options o;
  if (!parse(o, argc, argv)) {
    std::fprintf(stderr, "usage: benchproc [-n RUNS] [-C DIR] [-i INFILE] [-o OUTFILE] -- COMMAND [ARGS...]\n");
    return 2;
  }
  std::vector<double> times;
  long rss = 0;
  for (int r = 0; r < o.runs; r++) {
    double ms = runonce(o, &rss);
    if (ms < 0) return 1;
    times.push_back(ms);
  }
  std::sort(times.begin(), times.end());
  size_t n = times.size();
  double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::printf("median_ms %.3f min_ms %.3f max_ms %.3f peak_rss_kb %ld runs %zu\n", median,
              times.front(), times.back(), rss, n);
  return 0;
}
