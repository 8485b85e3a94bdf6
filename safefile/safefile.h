#pragma once
// Files written so that a failure never leaves a name empty or half written,
// and never writes through a name someone else put in place.
//
// A regular file or a new name is written to a temporary file beside it: a
// fresh name made with O_CREAT|O_EXCL|O_NOFOLLOW (a link or anything else
// already there is never opened, another name is tried), reached from then on
// only through its descriptor and the folder's. commit() flushes it to disk,
// gives it the old file's mode (and owner and group, when run as root; a new
// file the mode the umask allows) and renames it over the name. Until then the
// old file is untouched, and the temporary file is removed on every way out:
// drop(), the destructor, exit() (the fatal path), and the ending signals
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ) before their own action.
//
// A symbolic link, a device or a FIFO given as the name is written in place,
// opened without waiting unless asked (a FIFO without a reader then fails at
// once) and blocking once open: its owner chose where the bytes go. A link is followed only when
// it belongs to this user or to the folder's owner; one another user put in a
// shared folder is refused (EPERM), as the kernel's protected_symlinks does
// in sticky folders.
//
// Record files (SQLite databases) cannot be written through a descriptor: a
// Folder is a private folder (mkdtemp, mode 0700) beside the name, in which
// the database and whatever SQLite puts beside it (its journal) are built,
// then renamed over the name as above.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace safefile {

// The name written to: its folder, held open so that every later step reaches
// the same folder whatever happens to the path, and what was there.
struct Target {
  int dirfd = -1;
  std::string folder, base;
  int kind = 0;  // 0 nothing, 1 a regular file (its mode and owner kept), 2 anything else
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  // Opens the folder of path and looks at its name; 0 or an errno value.
  int look(const std::string& path);
  // Gives fd the kept mode and, as root, the kept owner (a new file the
  // mode the umask allows); 0 or an errno value.
  int carryover(int fd) const;
  // After a rename: 0 when the name holds the file mine describes (and the
  // rename is synced), EBUSY when someone replaced it in between.
  int holds(const struct stat& mine) const;
  void close();
};

// A file being written to a name.
class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // How a FIFO at the name is opened.
  enum Fifo { nowait, waitforreader };
  // Opens what the bytes for path are written to; 0, or an errno value.
  // With nowait a FIFO without a reader fails at once (ENXIO); with
  // waitforreader the open waits for one, as a shell's redirection does.
  int open(const std::string& path, Fifo fifo = nowait);
  // The descriptor to write to (valid after a successful open).
  int fd() const { return out; }
  // True when the name is written in place (a link, device or FIFO).
  bool inplace() const { return direct; }
  // Makes the written bytes the file's; 0 or an errno value. The descriptor
  // is closed either way.
  int commit();
  // Gives up: the temporary file is removed, the old file stays as it was.
  void drop();

 private:
  Target at;
  int out = -1;
  int slot = -1;        // the cleanup entry of the temporary file
  bool direct = false;
  std::string temp;
};

// A private folder beside a name, in which a file is built under the name's
// own last part, then renamed over the name.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Makes the folder beside path; 0 or an errno value.
  int open(const std::string& path);
  // The path to build the file at (inside the private folder).
  const std::string& inner() const { return built; }
  // Renames the built file over the name, with the old file's mode (and
  // owner, as root), and removes the folder; 0 or an errno value.
  int commit();
  // Removes the folder and all that was built in it.
  void drop();

 private:
  Target at;
  int privfd = -1;
  int slot = -1;
  std::string privname, built;
};

// False when path is a symbolic link that neither this user nor the folder's
// owner owns: one another user put in a shared folder, not to be written
// through (the rule Output::open applies).
bool trustedname(const std::string& path);

// Writes all n bytes to fd (retrying short writes and EINTR); 0 or errno.
int writeall(int fd, const char* data, size_t n);

// Reads a whole regular file of at most limit bytes into bytes. Returns 0,
// EFBIG when it is larger, or another errno value; a FIFO or a device is
// refused (ENXIO) without waiting.
int readbounded(const std::string& path, size_t limit, std::string& bytes);

}  // namespace safefile
