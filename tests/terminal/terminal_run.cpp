// A tmux run with its raw output captured and the terminal state a hostile
// byte could change read back.
#include "tests/terminal/terminal_run.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace termtest {

namespace {

long long nowms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void pausepoll() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

std::string chomp(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The code point of the UTF-8 sequence at s[i] and its length (an invalid
// byte counts as itself, length 1).
unsigned decode(const std::string& s, size_t i, size_t* len) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned c = b(i);
  size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (n == 1 || i + n > s.size()) return *len = 1, c;
  unsigned cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; k++) {
    if ((b(i + k) & 0xC0) != 0x80) return *len = 1, c;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  *len = n;
  return cp;
}

}  // namespace

bool TerminalRun::start(const std::string& command, const std::string& dir,
                        const std::vector<std::string>& env, int width, int height) {
  // The command waits for the file "go", made once the capture is running.
  std::string go = files.file("go");
  // After it, a line the terminal shows once it has taken in (and acted
  // on) every byte the command wrote; the command's status stays the run's.
  std::string gated = "while [ ! -e '" + go + "' ]; do sleep 0.01; done; " + command +
                      "\ns=$?; printf '\\n%s\\n' '" + endmark + "'; (exit $s)";
  if (!t.start(gated, dir, env, width, height)) return false;
  t.tmux({"set", "-g", "set-clipboard", "on"});
  t.tmux({"select-pane", "-t", "main", "-T", cleantitle});
  t.tmux({"pipe-pane", "-t", "main", "-o", "cat >>'" + files.file("raw") + "'"});
  tty = chomp(t.tmux({"display-message", "-p", "-t", "main", "#{pane_tty}"}));
  files.write("go", "");
  return true;
}

bool TerminalRun::settled(int timeoutms) {
  long long deadline = nowms() + timeoutms;
  do {
    if (raw().find(endmark) != std::string::npos && t.capture().find(endmark) != std::string::npos) return true;
    pausepoll();
  } while (nowms() < deadline);
  return false;
}

std::string TerminalRun::raw() { return files.read("raw"); }

std::string TerminalRun::joined() { return t.tmux({"capture-pane", "-p", "-J", "-t", "main"}); }

std::string TerminalRun::title() {
  return chomp(t.tmux({"display-message", "-p", "-t", "main", "#{pane_title}"}));
}

std::string TerminalRun::buffers() { return t.tmux({"list-buffers", "-F", "#{buffer_name}"}); }

int TerminalRun::pendinginput() {
  int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int n = -1;
  if (ioctl(fd, FIONREAD, &n) != 0) n = -1;
  close(fd);
  return n;
}

int TerminalRun::typedafterend() {
  t.keys({"Enter"});
  long long deadline = nowms() + 30000;
  int n;
  while ((n = pendinginput()) < 1 && nowms() < deadline) pausepoll();
  return n - 1;
}

long TerminalRun::switches() {
  pid_t pid = t.programpid();
  if (pid <= 0) return -1;
  std::string status = testcommon::readfile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("voluntary_ctxt_switches:");
  if (at == std::string::npos) return -1;
  return std::stol(status.substr(at + 24));
}

// Typed bytes are read once the input queue is empty and the program has
// gone to sleep again since the last call (it woke up for them).
bool TerminalRun::waitdrained(int timeoutms) {
  long long deadline = nowms() + timeoutms;
  do {
    long now = switches();
    if (pendinginput() == 0 && now > lastswitches) {
      lastswitches = now;
      return true;
    }
    pausepoll();
  } while (nowms() < deadline);
  return false;
}

std::vector<std::string> foreignsequences(const std::string& raw) {
  std::set<std::string> found;
  for (size_t i = 0; i < raw.size();) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    size_t len = 1;
    unsigned cp = decode(raw, i, &len);
    if (cp >= 0x80 && cp <= 0x9F) found.insert("C1 " + std::to_string(cp));
    if (c == '$' && i + 1 < raw.size() && raw[i + 1] == '<') found.insert("padding $<");
    if (c == 0x1B && i + 1 < raw.size()) {
      char n = raw[i + 1];
      if (n == ']') found.insert("OSC");
      if (n == 'P' || n == '^' || n == '_' || n == 'X') found.insert(std::string("ESC ") + n);
      if (n == '[') {  // CSI: the queries among them (DSR, DA, window reports)
        size_t k = i + 2;
        bool privatemark = k < raw.size() && raw[k] == '?';
        while (k < raw.size() && (isdigit(static_cast<unsigned char>(raw[k])) ||
                                  raw[k] == ';' || raw[k] == '>' || raw[k] == '=' || raw[k] == '?'))
          k++;
        // Window operations: 22 and 23 (title stack, in xterm's smcup) are
        // the display's own; the reports among the others are queries.
        int first = k < raw.size() ? atoi(raw.substr(i + 2, k - i - 2).c_str()) : 0;
        bool report = k < raw.size() && raw[k] == 't' && first >= 11 && first <= 21;
        if (k < raw.size() && !privatemark && (raw[k] == 'n' || raw[k] == 'c' || report))
          found.insert(std::string("CSI query ") + raw[k]);
      }
    }
    i += len;
  }
  return {found.begin(), found.end()};
}

}  // namespace termtest
