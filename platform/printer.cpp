// The printer: a pipe to `lp`, started without a shell.
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/textstream.h"

extern char** environ;

FILE* printeropen(const char* mode) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, p[0], 0);
  // lp announces the request id on its standard output: keep it off the screen.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  // Open record files and the like are none of lp's business.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  char lp[] = "lp";
  char* argv[] = {lp, nullptr};
  pid_t pid;
  int rc = posix_spawnp(&pid, "lp", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(p[0]);
  if (rc != 0) {
    close(p[1]);
    errno = rc;
    return nullptr;
  }
  bool text = !mode || !strchr(mode, 'b');
  return platform::fdstream(p[1], "w", text, pid);
}
