// The pager: sh -c "$PAGER", or less, reading the text from a pipe.
#include "platform/pager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "termtext/visible.h"

extern char** environ;

namespace platform {

namespace {

// 1 when an executable named name is in one of PATH's folders.
int onpath(const char* name) {
  const char* path = getenv("PATH");
  if (!path) return 0;
  for (const char* at = path;; at++) {
    const char* end = strchr(at, ':');
    std::string dir = end ? std::string(at, end) : std::string(at);
    std::string file = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return 1;
    if (!end) return 0;
    at = end;
  }
}

// Writes all of text to fd; false on an error (errno set).
bool writeall(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// Text straight to standard output.
int straight(const std::string& text) {
  if (writeall(1, text)) return 0;
  std::fprintf(stderr, "rodazir: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

std::string pagercommand() {
  const char* pager = getenv("PAGER");
  if (pager && *pager) return pager;
  return onpath("less") ? "less" : "";
}

int page(const std::string& text) {
  std::string command = pagercommand();
  if (command.empty()) return straight(text);
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return straight(text);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[0], 0);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  char sh[] = "sh", dashc[] = "-c";
  char* argv[] = {sh, dashc, command.data(), nullptr};
  pid_t pid;
  int rc = posix_spawn(&pid, "/bin/sh", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(p[0]);
  if (rc != 0) {
    close(p[1]);
    return straight(text);
  }
  // While the pager runs, the terminal's Ctrl-C and Ctrl-\ are its own (less
  // takes them to stop a search), and a pager that quits early closes the
  // pipe: neither ends this program before it has waited for the pager.
  struct sigaction ignore = {}, oldint, oldquit, oldpipe;
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldint);
  sigaction(SIGQUIT, &ignore, &oldquit);
  sigaction(SIGPIPE, &ignore, &oldpipe);
  bool written = writeall(p[1], text);
  int writeerror = errno;
  close(p[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGINT, &oldint, nullptr);
  sigaction(SIGQUIT, &oldquit, nullptr);
  sigaction(SIGPIPE, &oldpipe, nullptr);
  // sh's statuses for a command it could not find or run.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) {
    std::fprintf(stderr, "rodazir: cannot run the pager \"%s\" (status %d)\n",
                 termtext::visible(command).c_str(), WEXITSTATUS(status));
    return 1;
  }
  if (!written && writeerror != EPIPE) {
    std::fprintf(stderr, "rodazir: cannot write to the pager: %s\n", std::strerror(writeerror));
    return 1;
  }
  return 0;
}

}  // namespace platform
