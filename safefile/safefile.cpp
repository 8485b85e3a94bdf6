// Output files replaced whole, and whole files read within a bound.
#include "safefile/safefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "safefile/cleanup.h"

namespace safefile {
namespace {

constexpr int tries = 100;  // fresh names tried before giving up

// The folder and the last part of a path ("." for a bare name).
void split(const std::string& path, std::string& folder, std::string& base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    base = path;
    return;
  }
  folder = slash == 0 ? "/" : path.substr(0, slash);
  base = path.substr(slash + 1);
}

// A hidden name beside base, with six random letters: ".base.XXXXXX". Long
// names are shortened so that the result still fits a folder entry.
std::string freshname(const std::string& base) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[6];
  if (getrandom(r, sizeof r, 0) != sizeof r) {
    for (unsigned char& c : r) c = static_cast<unsigned char>(std::rand());
  }
  std::string name = "." + base.substr(0, 200) + ".";
  for (unsigned char c : r) name += letters[c % (sizeof letters - 1)];
  return name;
}

// The mode a new file gets: 0666 less the umask.
mode_t newmode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The folder of path opened to reach names in it; -1 with errno set.
int openfolder(const std::string& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A symbolic link is followed only when it belongs to this user or to the
// folder's owner (the kernel's rule for links in shared folders): one that
// another user put there, where anyone may add names, is refused.
bool trusted(int dirfd, const std::string& base) {
  struct stat link, folder;
  if (fstatat(dirfd, base.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(link.st_mode)) return true;
  if (fstat(dirfd, &folder) != 0) return false;
  return link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

void closefd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

int Target::look(const std::string& path) {
  close();
  split(path, folder, base);
  if (base.empty()) return EISDIR;
  dirfd = openfolder(folder);
  if (dirfd < 0) return errno;
  struct stat sb;
  kind = 0;
  if (fstatat(dirfd, base.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return 0;
    int err = errno;
    close();
    return err;
  }
  if (S_ISDIR(sb.st_mode)) {
    close();
    return EISDIR;
  }
  kind = S_ISREG(sb.st_mode) ? 1 : 2;
  mode = sb.st_mode & 07777;
  uid = sb.st_uid;
  gid = sb.st_gid;
  return 0;
}

// The owner before the mode: a change of owner clears the set-id bits.
int Target::carryover(int fd) const {
  if (kind == 1 && geteuid() == 0 && fchown(fd, uid, gid) != 0) return errno;
  if (fchmod(fd, kind == 1 ? mode : newmode()) != 0) return errno;
  return 0;
}

int Target::holds(const struct stat& mine) const {
  fsync(dirfd);
  struct stat now;
  if (fstatat(dirfd, base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != mine.st_dev ||
      now.st_ino != mine.st_ino)
    return EBUSY;
  return 0;
}

void Target::close() { closefd(dirfd); }

int writeall(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

bool trustedname(const std::string& path) {
  Target t;
  if (t.look(path) != 0) return true;  // nothing there to follow; the open will say why
  return t.kind != 2 || trusted(t.dirfd, t.base);
}

Output::~Output() { drop(); }

int Output::open(const std::string& path, Fifo fifo) {
  drop();
  int err = at.look(path);
  if (err) return err;
  if (at.kind == 2) {
    // A link, device or FIFO: written where it leads. The open does not wait
    // for a FIFO's reader unless asked; the writes block as usual.
    if (!trusted(at.dirfd, at.base)) {
      at.close();
      return EPERM;
    }
    direct = true;
    int wait = fifo == waitforreader ? 0 : O_NONBLOCK;
    out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | wait | O_NOCTTY | O_CLOEXEC, 0666);
    err = errno;
    at.close();
    if (out < 0) return err;
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) & ~O_NONBLOCK);
    return 0;
  }
  for (int i = 0; i < tries && out < 0; i++) {
    temp = freshname(at.base);
    out = openat(at.dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) {
    err = errno;
    temp.clear();
    at.close();
    return err;
  }
  slot = enlist(at.dirfd, temp.c_str(), -1, nullptr);
  if (slot < 0) {
    unlinkat(at.dirfd, temp.c_str(), 0);
    drop();
    return EMFILE;
  }
  return 0;
}

int Output::commit() {
  if (out < 0) return EBADF;
  if (direct) {
    // A regular file reached through a link is flushed to disk too.
    struct stat sb;
    int err = fstat(out, &sb) == 0 && S_ISREG(sb.st_mode) && fsync(out) != 0 ? errno : 0;
    if (::close(out) != 0 && !err) err = errno;
    out = -1;
    direct = false;
    return err;
  }
  int err = fsync(out) != 0 ? errno : 0;
  if (!err) err = at.carryover(out);
  struct stat mine {};
  if (!err && fstat(out, &mine) != 0) err = errno;
  if (::close(out) != 0 && !err) err = errno;
  out = -1;
  if (!err) {
    holdsignals();
    if (renameat(at.dirfd, temp.c_str(), at.dirfd, at.base.c_str()) != 0) {
      err = errno;
    } else {
      delist(slot);
      slot = -1;
      temp.clear();
    }
    releasesignals();
  }
  // The name must now hold what was written: a temporary name replaced by
  // someone else between the writes and the rename is refused.
  if (!err) err = at.holds(mine);
  drop();
  return err;
}

void Output::drop() {
  closefd(out);
  if (slot >= 0) removeentry(slot);
  slot = -1;
  temp.clear();
  at.close();
  direct = false;
}

Folder::~Folder() { drop(); }

int Folder::open(const std::string& path) {
  drop();
  int err = at.look(path);
  if (err) return err;
  if (at.kind == 2) {
    drop();
    return EEXIST;
  }
  for (int i = 0; i < tries && privfd < 0; i++) {
    privname = freshname(at.base);
    if (mkdirat(at.dirfd, privname.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    privfd = openat(at.dirfd, privname.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (privfd < 0) {
      err = errno;
      unlinkat(at.dirfd, privname.c_str(), AT_REMOVEDIR);
      errno = err;
      break;
    }
  }
  if (privfd < 0) {
    err = errno;
    drop();
    return err;
  }
  slot = enlist(at.dirfd, privname.c_str(), privfd, at.base.c_str());
  if (slot < 0) {
    unlinkat(at.dirfd, privname.c_str(), AT_REMOVEDIR);
    drop();
    return EMFILE;
  }
  built = (at.folder == "/" ? "" : at.folder) + "/" + privname + "/" + at.base;
  return 0;
}

int Folder::commit() {
  if (privfd < 0) return EBADF;
  int fd = openat(privfd, at.base.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  int err = fd < 0 ? errno : 0;
  struct stat mine {};
  if (!err && (fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode))) err = EIO;
  if (!err && fsync(fd) != 0) err = errno;
  if (!err) err = at.carryover(fd);
  closefd(fd);
  if (!err) {
    holdsignals();
    if (renameat(privfd, at.base.c_str(), at.dirfd, at.base.c_str()) != 0) err = errno;
    releasesignals();
  }
  if (!err) err = at.holds(mine);
  drop();  // the folder and anything SQLite left in it
  return err;
}

void Folder::drop() {
  if (slot >= 0) removeentry(slot);
  slot = -1;
  closefd(privfd);
  at.close();
  built.clear();
}

int readbounded(const std::string& path, size_t limit, std::string& bytes) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat sb;
  int err = 0;
  if (fstat(fd, &sb) != 0) err = errno;
  else if (S_ISDIR(sb.st_mode)) err = EISDIR;
  else if (!S_ISREG(sb.st_mode)) err = ENXIO;
  else if (static_cast<unsigned long long>(sb.st_size) > limit) err = EFBIG;
  char buf[65536];
  while (!err) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) err = EFBIG;
    else bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (err) bytes.clear();
  return err;
}

}  // namespace safefile
