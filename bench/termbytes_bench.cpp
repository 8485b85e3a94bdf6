// Bytes written to a terminal (a pseudo-terminal of 80x25) when a report
// scrolls in its window, against a full repaint of the screen. A child run of
// this program draws the report frame and fills the window, then scrolls one
// page of 20 lines with the screen shown after every line, then one page shown
// at once, then changes every cell of the screen (a full repaint). After each phase it signals
// the parent, which counts the bytes the terminal received in that phase.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/images.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "screen/cells.h"
#include "screen/window.h"

namespace {

constexpr int pagelines = 20;  // rows 3 to 22 of the report window
constexpr int phases = 4;      // frame and first page, line by line, page, repaint
std::string self;

// Child: tells the parent a phase is done and waits for its answer.
void phasedone(int signalfd, int ackfd) {
  platform::flush();
  char c = 'p';
  if (write(signalfd, &c, 1) != 1 || read(ackfd, &c, 1) != 1) _exit(3);
}

// Child: prints n report lines in the window; shows the screen after each
// when eachline is 1.
void printlines(int first, int n, int eachline) {
  static const char* words[] = {"modem", "board", "sysop", "door", "upload", "night", "menu",
                                "chat", "files", "games", "mail", "echo", "speed", "ratio"};
  for (int i = first; i < first + n; i++) {
    std::string text;
    for (unsigned w = 0; text.size() < 56; w++) text += std::string(words[((unsigned(i) * 2654435761u >> 12) + w * 5u + w * w) % 14]) + " ";
    scrprintf("Question #%d: %-60.60s\n", i % 100 + 1, text.c_str());
    if (eachline) platform::flush();
  }
}

// Child side of a measurement.
int child(char* argv0, int signalfd, int ackfd) {
  char* args[] = {argv0, nullptr};
  platform::start(1, args);
  scrinit();
  imgshow(image3, 0, 0, 79, 24);
  setwindow(nullptr, 2, 3, 77, 22, 1);
  setattr(0x1A);
  locate(2, 3);
  printlines(0, pagelines, 0);
  phasedone(signalfd, ackfd);
  printlines(pagelines, pagelines, 1);
  phasedone(signalfd, ackfd);
  printlines(2 * pagelines, pagelines, 0);
  phasedone(signalfd, ackfd);
  std::vector<uint8_t> cells(platform::screenbytes);
  for (size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = uint8_t('a' + (i / 2 * 7) % 26);           // a different letter in each cell
    cells[i + 1] = uint8_t(0x10 * (i / 160 % 8) + 0x0F);  // one colour per row
  }
  scrrestore(cells.data(), 0, uint16_t(cells.size()));
  phasedone(signalfd, ackfd);
  scrdone();
  platform::finish();
  return 0;
}

// Parent: reads the terminal until the child ends; bytes[p] for each phase.
void countbytes(int master, int signalfd, int ackfd, long* bytes) {
  int phase = 0;
  char buf[65536];
  for (;;) {
    pollfd p[2] = {{master, POLLIN, 0}, {signalfd, POLLIN, 0}};
    if (poll(p, 2, 5000) <= 0) return;
    if (p[0].revents & POLLIN) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return;
      if (phase < phases) bytes[phase] += n;
      continue;
    }
    if (p[0].revents & (POLLHUP | POLLERR)) return;
    if (!(p[1].revents & POLLIN)) continue;
    char c;
    if (read(signalfd, &c, 1) != 1) return;
    phase++;
    if (write(ackfd, &c, 1) != 1) return;
  }
}

// One child run; 1 when all phases were seen.
int measure(long* bytes) {
  int sig[2], ack[2];
  if (pipe(sig) || pipe(ack)) return 0;
  winsize ws{25, 80, 0, 0};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return 0;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    _exit(child(self.data(), sig[1], ack[0]));
  }
  close(sig[1]);
  close(ack[0]);
  for (int p = 0; p < phases; p++) bytes[p] = 0;
  countbytes(master, sig[0], ack[1], bytes);
  close(sig[0]);
  close(ack[1]);
  close(master);
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Bytes per scrolled line and per page against a full repaint.
void BM_TerminalBytes(benchmark::State& state) {
  long bytes[phases] = {};
  for (auto _ : state) {
    if (!measure(bytes)) {
      state.SkipWithError("child run failed");
      return;
    }
  }
  state.counters["line_by_line_page"] = double(bytes[1]);
  state.counters["per_line"] = double(bytes[1]) / pagelines;
  state.counters["page_at_once"] = double(bytes[2]);
  state.counters["full_repaint"] = double(bytes[3]);
}

BENCHMARK(BM_TerminalBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Benchmark entry.
int main(int argc, char** argv) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  self = n > 0 ? std::string(exe, size_t(n)) : argv[0];
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
