// Child-process runner of the record-file tests.
#include "tests/recfile/childrun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/common/tempdir.h"

// Forks, runs body in dir and collects the exit code and the error log.
ChildResult runchild(const std::string& dir, const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(99);
    // The child's screen output is not looked at; keep it off the test log.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(98);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(98);
    body();
    std::exit(0);
  }
  ChildResult r;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.log = testcommon::readfile(dir + "/RODODI.OUT");
  return r;
}
