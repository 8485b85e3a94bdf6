// Waiting for a file's text on inotify's change notices.
#include "tests/common/filewait.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

#include "tests/common/tempdir.h"

namespace testcommon {

namespace {

// 1 when the file holds text at or after from.
bool holds(const std::string& path, const std::string& text, size_t from) {
  std::string now = readfile(path);
  return now.size() > from && now.find(text, from) != std::string::npos;
}

}  // namespace

bool waitfilefor(const std::string& path, const std::string& text, size_t from, int timeoutms) {
  // The folder is watched, so a file made after the wait began is seen too;
  // the watch is set before the first look, so no change falls between.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  bool found = false;
  if (inotify_add_watch(fd, folder.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO) >= 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
    while (!(found = holds(path, text, from))) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char events[4096];
      while (read(fd, events, sizeof events) > 0) {
      }
    }
  }
  close(fd);
  return found;
}

}  // namespace testcommon
