// The terminal comes back however rodazir ends: normal end, ESC, fatal error,
// Ctrl-C, SIGTERM, SIGHUP, out of memory, and a terminal that goes away (with
// or without a hang-up signal).
// Checked on a real terminal (tmux): `stty -g` the same before and after, the
// cursor visible, the alternate screen left; the record files unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/common/tmux.h"
#include "tests/reliability/relfixture.h"

namespace {

const std::vector<std::string> utf8 = {"LANG=C.UTF-8"};

// Terminal settings, alternate screen and cursor as before the program ran.
void expectrestored(testcommon::Tmux& t, const std::string& label) {
  EXPECT_FALSE(t.sttybefore().empty()) << label;
  EXPECT_EQ(t.sttyafter(), t.sttybefore()) << label;
  EXPECT_EQ(t.tmux({"display-message", "-p", "-t", "main", "#{alternate_on} #{cursor_flag}"}), "0 1\n")
      << label << ": alternate screen left, cursor visible";
}

struct EndCase {
  const char* label;
  std::string args;        // after the program name
  const char* ready;       // text to wait for before acting, or null
  std::string key;         // tmux key to send when ready, or ""
  int sig;                 // signal to send when ready, or 0
  int status;              // expected exit status
  const char* leftshown;   // text the final screen keeps, or null
  bool notally;            // the tally file removed (a fatal error at Open)
};

class TerminalEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TerminalEnd, TerminalComesBack) {
  const EndCase& c = GetParam();
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  if (c.notally) {
    ASSERT_EQ(unlink(dir.file("qorpnqt2.dat").c_str()), 0);
  }
  reltest::Snapshot before = reltest::snapshot(dir.path());
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(reltest::rodazir() + " " + c.args, dir.path(), utf8));
  if (c.ready) {
    ASSERT_TRUE(t.waitfor(c.ready, 10000)) << t.capture();
    EXPECT_EQ(t.tmux({"display-message", "-p", "-t", "main", "#{alternate_on}"}), "1\n");
  }
  if (!c.key.empty()) t.keys({c.key});
  if (c.sig) {
    ASSERT_TRUE(t.signal(c.sig));
  }
  EXPECT_EQ(t.waitexit(15000), c.status) << t.capture();
  expectrestored(t, c.label);
  if (c.leftshown) {
    EXPECT_NE(t.capture().find(c.leftshown), std::string::npos) << t.capture();
  }
  EXPECT_EQ(reltest::differences(before, reltest::without(reltest::snapshot(dir.path()), {"RODODI.OUT"})), "");
}

const char* menu = "Press ESC to quit.";

INSTANTIATE_TEST_SUITE_P(
    Ends, TerminalEnd,
    ::testing::Values(
        EndCase{"normal_end", "/q CLUB SURVEY /s", nullptr, "", 0, 0, nullptr, false},
        EndCase{"esc", "", menu, "Escape", 0, 0, nullptr, false},
        EndCase{"fatal_error", "/q CLUB SURVEY", nullptr, "", 0, 90,
                "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqt2.dat\"", true},
        EndCase{"ctrl_c", "", menu, "C-c", 0, 130, nullptr, false},
        EndCase{"sigterm", "", menu, "", SIGTERM, 128 + SIGTERM, nullptr, false},
        EndCase{"sighup", "", menu, "", SIGHUP, 128 + SIGHUP, nullptr, false}),
    [](const auto& info) { return std::string(info.param.label); });

// 1 while the process exists and is not a zombie.
int alive(pid_t pid) {
  std::string stat = testcommon::readfile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return 0;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The pane killed under a running report dialog: the program must end (it
// gets SIGHUP and a terminal that answers nothing), not hang or spin.
TEST(TerminalLost, PaneKilledEndsTheProgram) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  reltest::Snapshot before = reltest::snapshot(dir.path());
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(reltest::rodazir(), dir.path(), utf8));
  ASSERT_TRUE(t.waitfor(menu, 10000)) << t.capture();
  pid_t pid = t.programpid();
  ASSERT_GT(pid, 0);
  t.tmux({"kill-pane", "-t", "main"});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (alive(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(alive(pid)) << "rodazir still running after its terminal went away";
  if (alive(pid)) {
    kill(pid, SIGKILL);
  }
  EXPECT_EQ(reltest::differences(before, reltest::snapshot(dir.path())), "");
}

// Out of memory on the terminal, with a UTF-8 locale and with none: from the
// lowest limit at which the program starts, in fine steps over the first
// 400 KiB (where the terminal display cannot start and the program falls
// back to the headless display, or starts short of memory inside the terminal
// library's set-up), then in steps of 100 KiB up to three whole reports in a
// row. Each run ends within seconds through the program's own paths (or the
// terminal library's message), gives the terminal back, and leaves what it
// logged on the screen; at least one runs out of memory (a fatal exit).
TEST(TerminalOutOfMemory, EveryLimitGivesTheTerminalBack) {
  if (reltest::sanitized()) GTEST_SKIP() << "AddressSanitizer reserves the address space; not run";
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  reltest::Snapshot before = reltest::snapshot(dir.path());
  int notice = 0;
  for (std::vector<std::string> env : {utf8, std::vector<std::string>{}}) {
    std::string locale = env.empty() ? "no LANG" : env[0];
    std::vector<std::string> headless = env;
    headless.push_back("TERM=dumb");
    // A home, as every login has (this one is a system account's): the
    // terminal library looks for terminal descriptions under it, which
    // changes where its set-up runs short.
    env.push_back("HOME=/nonexistent");
    int floor = reltest::startfloor(headless);
    ASSERT_GT(floor, 0) << locale;
    int fatal = 0, whole = 0;
    for (int kib = floor; kib < floor + 16000 && whole < 3; kib += kib < floor + 400 ? 6 : 100) {
      testcommon::Tmux t;
      std::string cmd = "(ulimit -v " + std::to_string(kib) + " && exec " + reltest::rodazir() +
                        " /q CLUB SURVEY /s)";
      ASSERT_TRUE(t.start(cmd, dir.path(), env));
      int status = -1;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while ((status = t.waitexit(100)) == -1 && std::chrono::steady_clock::now() < deadline) {
        if (t.capture().find("Press any key to proceed") != std::string::npos) {
          notice++;
          t.keys({"Enter"});
          status = t.waitexit(5000);
          break;
        }
      }
      std::string label = locale + ", " + std::to_string(kib) + " KiB";
      ASSERT_NE(status, -1) << "hung at " << label << "\n" << t.capture();
      // Status 1 with "Out of memory": the terminal library's own end when
      // it runs out while reading the terminal's description.
      bool ownend = status == 0 || status == 80 || status == 90 ||
                    (status == 1 && t.capture().find("Out of memory") != std::string::npos);
      ASSERT_TRUE(ownend) << status << " at " << label << "\n" << t.capture();
      expectrestored(t, label);
      std::string logged = reltest::lastlog(dir.path());
      // What went wrong stays on the screen: the logged message, or the
      // request to reboot when the fatal path itself ran out.
      std::string shown = status == 90 ? logged : status == 80 ? "YOU SHOULD REBOOT YOUR COMPUTER" : "";
      EXPECT_NE(t.capture().find(shown), std::string::npos)
          << label << ": \"" << shown << "\" not left on the screen\n" << t.capture();
      if (status != 0) fatal++;
      whole = status == 0 ? whole + 1 : 0;
      EXPECT_EQ(reltest::differences(before, reltest::without(reltest::snapshot(dir.path()), {"RODODI.OUT"})), "")
          << label;
      unlink(dir.file("RODODI.OUT").c_str());
    }
    EXPECT_GT(fatal, 0) << locale << ": no limit ran the program out of memory";
    EXPECT_EQ(whole, 3) << locale;
  }
  RecordProperty("memory_notices_seen", notice);
}

}  // namespace

namespace {

// The terminal goes away without a hang-up signal reaching the program:
// rodazir runs on a pseudo-terminal with SIGHUP blocked (the mask outlives
// exec), so closing the other end only makes its reads fail. It must end at
// once, as a hang-up does (129), not read the failures as keys.
TEST(TerminalLost, InputGoneWithoutHangupEndsWith129) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  std::string prog = reltest::rodazir();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hup, nullptr);
    int fd = open(slave.c_str(), O_RDWR);  // the controlling terminal of the new session
    if (fd < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    ioctl(fd, TIOCSWINSZ, &ws);
    dup2(fd, 0), dup2(fd, 1), dup2(fd, 2);
    close(master);
    char* argv[] = {const_cast<char*>(prog.c_str()), nullptr};
    char* envp[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LANG=C.UTF-8"),
                    const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    execve(argv[0], argv, envp);
    _exit(127);
  }
  // Read the screen until the main menu is up.
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find("ESC to quit") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, size_t(n));
  }
  EXPECT_NE(seen.find("ESC to quit"), std::string::npos) << seen.size() << " bytes seen";
  close(master);
  int status = -1;
  auto start = std::chrono::steady_clock::now();
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "still running 30 s after its terminal went away";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 129);
  EXPECT_EQ(testcommon::readfile(dir.file("RODODI.OUT")), "");
}

}  // namespace
