// A tmux session of its own for terminal tests.
#include "tests/common/tmux.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/common/process.h"

namespace testcommon {

namespace {

// tmux options every session starts with.
constexpr const char* config =
    "set -g default-terminal tmux-256color\n"
    "set -g escape-time 0\n"
    "set -g remain-on-exit on\n"
    "set -g status off\n"
    "set -g history-limit 100\n";

// Milliseconds on the monotonic clock.
long long nowms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A short pause between polls.
void pausepoll() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Text in single quotes for sh.
std::string shquote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// One sh line for an environment entry: export, clear or unset.
std::string envline(const std::string& e) {
  if (!e.empty() && e[0] == '-') return "unset " + e.substr(1) + "\n";
  size_t eq = e.find('=');
  if (eq == std::string::npos) return "";
  return "export " + e.substr(0, eq) + "=" + shquote(e.substr(eq + 1)) + "\n";
}

// A socket name no other test uses at the same time.
std::string uniquesocket() {
  static std::atomic<int> counter{0};
  return "rzt" + std::to_string(getpid()) + "x" + std::to_string(counter++);
}

// The text without its trailing line ends.
std::string chomp(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

// Picks the socket name; nothing runs yet.
Tmux::Tmux() : sock(uniquesocket()) {}

// Ends the server (and with it the program) and removes the files.
Tmux::~Tmux() {
  if (started) tmux({"kill-server"});
}

// Runs a tmux command on the own socket and returns its standard output.
std::string Tmux::tmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"tmux", "-L", sock, "-f", files.file("tmux.conf")};
  argv.insert(argv.end(), args.begin(), args.end());
  return runprocess(argv, files.path(), "", {"-TMUX", "TMUX_TMPDIR=" + files.path()}, 10000).out;
}

// Writes the wrapper script and starts the session running it.
bool Tmux::start(const std::string& command, const std::string& dir,
                 const std::vector<std::string>& env, int width, int height) {
  files.write("tmux.conf", config);
  std::string f = shquote(files.path());
  // A watchdog ends the server should this test process die without its
  // destructor (a crash, a ctest timeout), so no session is left running.
  // It runs detached (not a child of the wrapper, which has the program as
  // its only child).
  std::string script = "( ( while kill -0 " + std::to_string(getpid()) +
                       " 2>/dev/null; do sleep 1; done; tmux -L " + sock +
                       " kill-server ) </dev/null >/dev/null 2>&1 & )\n";
  script += "cd " + shquote(dir) + " || exit 127\n";
  for (const auto& e : env) script += envline(e);
  // SIGINT and SIGQUIT typed on the terminal reach the whole process group:
  // the wrapper catches them (so the program gets them with default handling)
  // and lives on to record the settings. Afterwards it keeps the pane alive a
  // while, so the screen the program left can still be read as it is.
  script += "trap : INT QUIT\n";
  script += "stty -g >" + f + "/before 2>/dev/null\n" + command + "\n" + "s=$?\n" +
            "stty -g >" + f + "/after 2>/dev/null\n" + "echo $s >" + f + "/status\n" +
            "n=0; while [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n" + "exit $s\n";
  files.write("run.sh", script);
  std::vector<std::string> argv = {"tmux", "-L", sock, "-f", files.file("tmux.conf"),
                                   "new-session", "-d", "-s", "main", "-x",
                                   std::to_string(width), "-y", std::to_string(height),
                                   "sh " + files.file("run.sh")};
  auto r = runprocess(argv, files.path(), "",
                      {"-TMUX", "TERM=xterm-256color", "TMUX_TMPDIR=" + files.path()}, 10000);
  started = r.status == 0;
  return started;
}

// send-keys with key names.
void Tmux::keys(const std::vector<std::string>& names) {
  std::vector<std::string> a = {"send-keys", "-t", "main"};
  a.insert(a.end(), names.begin(), names.end());
  tmux(a);
}

// send-keys -l with literal text.
void Tmux::type(const std::string& text) { tmux({"send-keys", "-t", "main", "-l", text}); }

// send-keys -H with each byte as two hex digits.
void Tmux::bytes(const std::string& raw) {
  std::vector<std::string> a = {"send-keys", "-t", "main", "-H"};
  for (unsigned char c : raw) {
    char h[3];
    snprintf(h, sizeof h, "%02x", c);
    a.emplace_back(h);
  }
  tmux(a);
}

// capture-pane -p (with -e for colours).
std::string Tmux::capture(bool escapes) {
  if (escapes) return tmux({"capture-pane", "-p", "-e", "-t", "main"});
  return tmux({"capture-pane", "-p", "-t", "main"});
}

// Polls the capture until the text shows.
bool Tmux::waitfor(const std::string& text, int timeoutms) {
  long long deadline = nowms() + timeoutms;
  do {
    if (capture().find(text) != std::string::npos) return true;
    pausepoll();
  } while (nowms() < deadline);
  return false;
}

// Polls the capture until the text has gone.
bool Tmux::waitgone(const std::string& text, int timeoutms) {
  long long deadline = nowms() + timeoutms;
  do {
    if (capture().find(text) == std::string::npos) return true;
    pausepoll();
  } while (nowms() < deadline);
  return false;
}

// 1 until the wrapper has recorded the program's status.
int Tmux::running() { return started && chomp(files.read("status")).empty() ? 1 : 0; }

// Polls until the wrapper has recorded the program's status.
int Tmux::waitexit(int timeoutms) {
  long long deadline = nowms() + timeoutms;
  do {
    std::string s = chomp(files.read("status"));
    if (!s.empty()) return std::stoi(s);
    pausepoll();
  } while (nowms() < deadline);
  return -1;
}

// The wrapper shell's child: the program itself.
pid_t Tmux::programpid(int timeoutms) {
  std::string shell = chomp(tmux({"display-message", "-p", "-t", "main", "#{pane_pid}"}));
  if (shell.empty()) return -1;
  long long deadline = nowms() + timeoutms;
  do {
    std::string kids = readfile("/proc/" + shell + "/task/" + shell + "/children");
    if (!kids.empty()) return static_cast<pid_t>(std::stol(kids));
    pausepoll();
  } while (nowms() < deadline);
  return -1;
}

// Sends sig to the program.
bool Tmux::signal(int sig) {
  pid_t pid = programpid();
  return pid > 0 && kill(pid, sig) == 0;
}

// resize-window to the new size.
void Tmux::resize(int width, int height) {
  tmux({"resize-window", "-t", "main", "-x", std::to_string(width), "-y",
        std::to_string(height)});
}

// stty -g recorded before the program.
std::string Tmux::sttybefore() { return chomp(files.read("before")); }

// stty -g recorded after the program.
std::string Tmux::sttyafter() { return chomp(files.read("after")); }

}  // namespace testcommon
