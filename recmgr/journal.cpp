// Side files beside a record file, and the private copy of a file whose
// journal an opener may not roll back itself.
#include "recmgr/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "recmgr/sidefiles.h"
#include "recmgr/store.h"

namespace recmgr {
namespace {

// The storage library's lock bytes on a database file (its unix locking): a
// reader holds the shared range, taken through the pending byte, and a
// writer needs every reader gone before it may write the file, a rollback
// included.
constexpr off_t pendingbyte = 0x40000000;
constexpr off_t sharedfirst = pendingbyte + 2;
constexpr off_t sharedsize = 510;

constexpr const char* suffixes[] = {"-journal", "-wal", "-shm"};

// Sets a read lock (or, unlock=1, removes the lock) on len bytes at start;
// returns 0 or an errno.
int readlock(int fd, off_t start, off_t len, int unlock = 0) {
  struct flock l = {};
  l.l_type = static_cast<short>(unlock ? F_UNLCK : F_RDLCK);
  l.l_whence = SEEK_SET;
  l.l_start = start;
  l.l_len = len;
  return fcntl(fd, F_SETLK, &l) == 0 ? 0 : errno;
}

// Takes the shared lock as the storage library does, waiting for a writer
// for at most the busy timeout; returns 0, or 1 when the time ran out.
int sharedlock(int fd) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyms);
  for (;;) {
    if (readlock(fd, pendingbyte, 1) == 0) {
      int err = readlock(fd, sharedfirst, sharedsize);
      readlock(fd, pendingbyte, 1, 1);
      if (err == 0) return 0;
    }
    if (std::chrono::steady_clock::now() > end) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Copies all of from into a new file named to; returns 0 or an errno.
int copyfile(int from, const std::string& to) {
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) return errno;
  std::vector<char> buf(1 << 16);
  off_t at = 0;
  int err = 0;
  for (;;) {
    ssize_t n = pread(from, buf.data(), buf.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = errno;
      break;
    }
    for (ssize_t done = 0; done < n && !err;) {
      ssize_t w = write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = w < 0 ? errno : EIO;
      else done += w;
    }
    if (err) break;
    at += n;
  }
  if (close(out) != 0 && !err) err = errno;
  return err;
}

// The folder for private copies.
std::string tempfolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

// The last part of a path.
std::string basename(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The storage library keeps the journal beside the file a link leads to.
std::string journalname(const std::string& path) {
  struct stat sb;
  if (lstat(path.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return path + "-journal";
  char* real = realpath(path.c_str(), nullptr);
  std::string name = real ? real : path;
  std::free(real);
  return name + "-journal";
}

int journalbeside(const char* path) {
  struct stat sb;
  return stat(journalname(path).c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > 0 ? 1 : 0;
}

std::vector<std::string> sidefiles(const std::string& path) {
  std::vector<std::string> found;
  for (const char* s : suffixes) {
    struct stat sb;
    if (lstat((path + s).c_str(), &sb) == 0) found.push_back(path + s);
  }
  return found;
}

int removesidefiles(const std::string& path, std::vector<std::string>* removed) {
  int first = 0;
  for (const std::string& name : sidefiles(path)) {
    if (unlink(name.c_str()) == 0) {
      if (removed) removed->push_back(name);
    } else if (errno != ENOENT && !first) {
      first = errno;
    }
  }
  return first;
}

int copywithjournal(const char* path, std::string* copy, std::string* why) {
  int db = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (db < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  if (sharedlock(db) != 0) {
    close(db);
    return 2;
  }
  // Under the lock nobody rolls the journal back or starts a change that
  // writes the file, so the two copies make one state.
  int jr = open(journalname(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (jr < 0) {
    close(db);
    if (errno == ENOENT) return 1;
    *why = std::strerror(errno);
    return -1;
  }
  std::string folder = tempfolder() + "/rodazir-open-XXXXXX";
  int err = mkdtemp(folder.data()) ? 0 : errno;
  std::string name = folder + "/" + basename(path);
  if (!err) err = copyfile(db, name);
  if (!err) err = copyfile(jr, journalname(name));
  close(jr);
  close(db);  // ends the lock
  if (err) {
    *why = "cannot copy it into " + tempfolder() + ": " + std::strerror(err);
    dropcopy(name);
    return -1;
  }
  *copy = name;
  return 0;
}

void dropcopy(const std::string& copy) {
  unlink(copy.c_str());
  removesidefiles(copy, nullptr);
  size_t slash = copy.rfind('/');
  if (slash != std::string::npos) rmdir(copy.substr(0, slash).c_str());
}

}  // namespace recmgr
