// Recognising record files from their first bytes, without opening them as
// databases (which could write side files for foreign databases).
#include "recmgr/probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "recmgr/journal.h"
#include "recmgr/legacy/legacy.h"

namespace recmgr {
namespace {

// The database header as this reader relies on it: the first 100 bytes of
// every SQLite database, integers big-endian.
//   0   16 bytes  "SQLite format 3" and its zero
//   16  u16  page size: a power of two from 512 to 32768, or 1 for 65536
//   18  u8   write version, 19 u8 read version: 1 rollback journal, 2 WAL
//            (Create sets the rollback journal, so ours have 1 and 1)
//   24  u32  change counter, bumped by every committed write
//   28  u32  size of the database in pages; to be believed only when
//            nonzero and the change counter equals the version-valid-for
//            number at 92 (an older library may have changed the file
//            without updating it)
//   68  u32  application id: appid (probe.h) on every file of ours
//   92  u32  version-valid-for: the change counter when 28 was last written
constexpr char sqlitemagic[] = "SQLite format 3";  // with its zero: 16 bytes
constexpr int headersize = 100;
constexpr int hdrpagesize = 16;
constexpr int hdrwriteversion = 18;
constexpr int hdrreadversion = 19;
constexpr int hdrchangecount = 24;
constexpr int hdrpagecount = 28;
constexpr int hdrappid = 68;
constexpr int hdrvalidfor = 92;
constexpr int rollbackversion = 1;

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

// The legacy form of a head that is not one of ours: stok, or stnotours for neither form.
int legacyform(const uint8_t* head, int n, FileForm* form) {
  int f = legacy::format(head, static_cast<size_t>(n));
  if (f != formpre6 && f != formv6) return stnotours;
  *form = static_cast<FileForm>(f);
  return stok;
}

// Sorts a file head: stok with its form, stnotours for no record file, stio
// for one of ours that is malformed.
int classify(const uint8_t* head, int n, FileForm* form) {
  int magiclen = static_cast<int>(sizeof sqlitemagic);
  if (n < magiclen) {
    // A cut-off copy of one of ours still starts with the magic text.
    if (n > 0 && std::memcmp(head, sqlitemagic, static_cast<size_t>(n)) == 0) return stio;
    return legacyform(head, n, form);
  }
  if (std::memcmp(head, sqlitemagic, static_cast<size_t>(magiclen)) != 0) return legacyform(head, n, form);
  if (n < headersize) return stio;
  if (get32be(head + hdrappid) != appid) return stnotours;
  if (head[hdrwriteversion] != rollbackversion || head[hdrreadversion] != rollbackversion) return stio;
  *form = formours;
  return stok;
}

// 1 when a file of ours is shorter than its header says or ends inside a
// page: the database library would read the missing bytes as zeros and serve
// changed or missing records as sound ones.
int cutshort(const uint8_t* head, off_t size) {
  unsigned pagesize = get16be(head + hdrpagesize);
  if (pagesize == 1) pagesize = 65536;
  if (pagesize < 512 || (pagesize & (pagesize - 1)) != 0) return 1;
  if (size % off_t(pagesize) != 0) return 1;
  unsigned pages = get32be(head + hdrpagecount);
  int countvalid = pages != 0 && get32be(head + hdrchangecount) == get32be(head + hdrvalidfor);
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
