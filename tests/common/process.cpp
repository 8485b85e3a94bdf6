// Runs a child process with piped stdin/stdout/stderr and collects its output.
#include "tests/common/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace testcommon {

namespace {

// Milliseconds on the monotonic clock.
long long nowms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Name part of an environment entry ("A=b" -> "A").
std::string envname(const std::string& e) { return e.substr(0, e.find('=')); }

// argv as a null-terminated vector of char pointers.
std::vector<char*> cargs(std::vector<std::string>& v) {
  std::vector<char*> p;
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Exit status as the shell reports it: the code, or 128 + signal.
int statusof(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

// Pumps input into the child and collects its output until both pipes close
// or the deadline passes; returns false at the deadline.
bool pump(int in, int out, int err, const std::string& input, ProcessResult& r, int timeoutms) {
  size_t sent = 0;
  long long deadline = nowms() + timeoutms;
  if (input.empty()) { close(in); in = -1; }
  while (out >= 0 || err >= 0) {
    pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
    long long left = deadline - nowms();
    if (left <= 0) break;
    if (poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR) break;
    int* fdp[2] = {&out, &err};
    std::string* dst[2] = {&r.out, &r.err};
    for (int i = 0; i < 2; i++) {
      if (*fdp[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(*fdp[i], buf, sizeof buf);
      if (n > 0) dst[i]->append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) { close(*fdp[i]); *fdp[i] = -1; }
    }
    if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EINTR) sent = input.size();
      if (sent >= input.size()) { close(in); in = -1; }
    }
  }
  bool done = out < 0 && err < 0;
  for (int fd : {in, out, err}) if (fd >= 0) close(fd);
  return done;
}

}  // namespace

// A fixed PATH, and the caller's sanitizer settings and TMPDIR.
std::vector<std::string> baseenv() {
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"})
    if (const char* v = getenv(name)) env.push_back(std::string(name) + "=" + v);
  return env;
}

// The base environment with entries added, replaced or removed.
std::vector<std::string> withenv(const std::vector<std::string>& changes) {
  std::vector<std::string> env = baseenv();
  for (const auto& c : changes) {
    std::string name = c[0] == '-' ? c.substr(1) : envname(c);
    std::erase_if(env, [&](const std::string& e) { return envname(e) == name; });
    if (c[0] != '-') env.push_back(c);
  }
  return env;
}

// Spawns argv in dir with the given stdin bytes and environment changes.
ProcessResult runprocess(const std::vector<std::string>& argv, const std::string& dir,
                         const std::string& input, const std::vector<std::string>& env,
                         int timeoutms) {
  ProcessResult r;
  int pin[2], pout[2], perr[2];
  if (pipe2(pin, O_CLOEXEC) || pipe2(pout, O_CLOEXEC) || pipe2(perr, O_CLOEXEC)) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pin[0], 0);
  posix_spawn_file_actions_adddup2(&fa, pout[1], 1);
  posix_spawn_file_actions_adddup2(&fa, perr[1], 2);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  std::vector<std::string> args = argv, envs = withenv(env);
  auto a = cargs(args), e = cargs(envs);
  // The child must not inherit an ignored SIGPIPE or a blocked signal mask.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = posix_spawnp(&pid, a[0], &fa, &attr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(pin[0]); close(pout[1]); close(perr[1]);
  if (rc != 0) { close(pin[1]); close(pout[0]); close(perr[0]); return r; }
  // Writing to a child that quit early must not kill the test.
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ign, &old);
  r.timedout = !pump(pin[1], pout[0], perr[0], input, r, timeoutms);
  sigaction(SIGPIPE, &old, nullptr);
  if (r.timedout) kill(pid, SIGKILL);
  int ws = 0;
  while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {}
  r.status = statusof(ws);
  return r;
}

}  // namespace testcommon
