// Recognising record files from their first bytes, without opening them as
// databases (which could write side files for foreign databases).
#include "recmgr/probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "recmgr/codes.h"
#include "recmgr/journal.h"
#include "recmgr/legacy/legacy.h"

namespace recmgr {
namespace {

constexpr char sqlitemagic[] = "SQLite format 3";  // with its zero: 16 bytes
constexpr int headersize = 100;
constexpr int rollbackversion = 1;  // header bytes 18/19: 1 rollback journal, 2 WAL

// Status for an errno from opening or reading.
int errnostatus(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: case EISDIR: return stnofile;
    case EACCES: case EPERM: return stpermission;
    case ENAMETOOLONG: return stbadname;
    default: return stio;
  }
}

// Reads up to n bytes from the start of fd; returns the count or -1.
int readhead(int fd, uint8_t* buf, int n) {
  int got = 0;
  while (got < n) {
    ssize_t r = read(fd, buf + got, static_cast<size_t>(n - got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<int>(r);
  }
  return got;
}

// Big-endian 32-bit value at p.
unsigned get32be(const uint8_t* p) {
  return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3];
}

// The legacy form of a head that is not one of ours: 0, or 30 for neither form.
int legacyform(const uint8_t* head, int n, FileForm* form) {
  int f = legacy::format(head, static_cast<size_t>(n));
  if (f != formpre6 && f != formv6) return stnotours;
  *form = static_cast<FileForm>(f);
  return stok;
}

// Sorts a file head: 0 with its form, 30 for no record file, 2 for one of
// ours that is malformed.
int classify(const uint8_t* head, int n, FileForm* form) {
  int magiclen = static_cast<int>(sizeof sqlitemagic);
  if (n < magiclen) {
    // A cut-off copy of one of ours still starts with the magic text.
    if (n > 0 && std::memcmp(head, sqlitemagic, static_cast<size_t>(n)) == 0) return stio;
    return legacyform(head, n, form);
  }
  if (std::memcmp(head, sqlitemagic, static_cast<size_t>(magiclen)) != 0) return legacyform(head, n, form);
  if (n < headersize) return stio;
  if (get32be(head + 68) != appid) return stnotours;
  if (head[18] != rollbackversion || head[19] != rollbackversion) return stio;
  *form = formours;
  return stok;
}

// 1 when a file of ours is shorter than its header says or ends inside a
// page: the database library would read the missing bytes as zeros and serve
// changed or missing records as sound ones.
int cutshort(const uint8_t* head, off_t size) {
  unsigned pagesize = (unsigned(head[16]) << 8) | head[17];
  if (pagesize == 1) pagesize = 65536;
  if (pagesize < 512 || (pagesize & (pagesize - 1)) != 0) return 1;
  if (size % off_t(pagesize) != 0) return 1;
  unsigned pages = get32be(head + 28);
  int countvalid = pages != 0 && std::memcmp(head + 24, head + 92, 4) == 0;
  return countvalid && off_t(pages) * off_t(pagesize) > size ? 1 : 0;
}

}  // namespace

// Anything but a regular file (a FIFO, socket or device, where an open or a
// read can wait forever) is "not found" before it is opened; the open does
// not wait either, for a name changed in between, and the type is checked
// again on what was opened.
int probefile(const char* path, FileForm* form, struct stat* sb) {
  if (stat(path, sb) != 0) return errnostatus(errno);
  if (!S_ISREG(sb->st_mode)) return stnofile;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errnostatus(errno);
  if (fstat(fd, sb) != 0 || !S_ISREG(sb->st_mode)) {
    close(fd);
    return stnofile;
  }
  uint8_t head[headersize];
  int n = readhead(fd, head, headersize);
  int err = errno;
  close(fd);
  if (n < 0) return errnostatus(err);
  int st = classify(head, n, form);
  // With a killed writer's journal beside it the file may hold part of the
  // change (its header written, its new pages not yet): Open rolls the change
  // back first and looks again.
  if (st == stok && *form == formours && !journalbeside(path) && cutshort(head, sb->st_size)) return stio;
  return st;
}

}  // namespace recmgr
