// Console output speed with a terminal attached against headless: 10,000
// report-width lines printed through the report window. Each measurement runs
// this program again as a child, once on a pseudo-terminal (terminal display)
// and once on pipes (headless display); the child times its own printing and
// hands the time back in a file. The refresh policy should keep the terminal
// within twice the headless time ("ratio" below 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "screen/console.h"
#include "screen/cells.h"

extern char** environ;

namespace {

constexpr int lines = 10000;
std::string self;  // path of this program

// Child side: prints the lines in the report window, writes the seconds taken
// to the file named by out.
int child(int argc, char** argv, const char* out) {
  platform::start(argc, argv);
  scrinit();
  setwindow(nullptr, 2, 3, 77, 22, 1);
  setattr(0x1F);
  locate(2, 3);
  char line[77];
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < lines; ++i) {
    snprintf(line, sizeof line, "%-5d %-69.69s", i, "Question text of a report line, with its choices and bars");
    scrprintf("%s\n", line);
  }
  platform::flush();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  scrdone();
  platform::finish();
  FILE* f = fopen(out, "w");
  if (!f) return 1;
  fprintf(f, "%.9f\n", s);
  fclose(f);
  return 0;
}

// Reads the seconds a child wrote, or -1.
double readseconds(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return -1;
  double s = -1;
  if (fscanf(f, "%lf", &s) != 1) s = -1;
  fclose(f);
  return s;
}

// Reads and drops whatever fd delivers until it closes or fails.
void drain(int fd) {
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    if (read(fd, buf, sizeof buf) <= 0) return;
  }
}

// Runs the child on a pseudo-terminal of 80x25 with TERM set; its seconds.
double onterminal(const char* out) {
  winsize ws{25, 80, 0, 0};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return -1;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(self.c_str(), self.c_str(), "--child", out, static_cast<char*>(nullptr));
    _exit(127);
  }
  drain(master);
  int st = 0;
  waitpid(pid, &st, 0);
  close(master);
  return readseconds(out);
}

// Runs the child with standard input and output on pipes; its seconds.
double headless(const char* out) {
  int in[2], outp[2];
  if (pipe(in) || pipe(outp)) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outp[1], 1);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addclose(&fa, outp[0]);
  char* args[] = {self.data(), const_cast<char*>("--child"), const_cast<char*>(out), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(outp[1]);
  close(in[1]);
  if (rc == 0) drain(outp[0]);
  close(outp[0]);
  int st = 0;
  if (rc == 0) waitpid(pid, &st, 0);
  return rc == 0 ? readseconds(out) : -1;
}

// A scratch file for the child's answer.
std::string scratchfile() {
  char path[] = "/tmp/console-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  return path;
}

// Times one way of running the child, as manual time per run.
void runchild(benchmark::State& state, double (*run)(const char*)) {
  std::string out = scratchfile();
  for (auto _ : state) {
    double s = run(out.c_str());
    if (s < 0) {
      state.SkipWithError("child run failed");
      break;
    }
    state.SetIterationTime(s);
  }
  unlink(out.c_str());
  state.SetItemsProcessed(state.iterations() * lines);
}

void BM_ConsoleHeadless(benchmark::State& state) { runchild(state, headless); }
void BM_ConsoleTerminal(benchmark::State& state) { runchild(state, onterminal); }

// Both ways in turn, with the terminal/headless time ratio as a counter.
void BM_ConsoleRatio(benchmark::State& state) {
  std::string out = scratchfile();
  double term = 0, head = 0;
  for (auto _ : state) {
    double t = onterminal(out.c_str()), h = headless(out.c_str());
    if (t < 0 || h < 0) {
      state.SkipWithError("child run failed");
      break;
    }
    term += t;
    head += h;
    state.SetIterationTime(t + h);
  }
  unlink(out.c_str());
  if (head > 0) state.counters["ratio"] = term / head;
}

BENCHMARK(BM_ConsoleHeadless)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleTerminal)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// Benchmark entry, or the child run when called with --child FILE.
int main(int argc, char** argv) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : argv[0];
  if (argc == 3 && strcmp(argv[1], "--child") == 0) return child(1, argv, argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
