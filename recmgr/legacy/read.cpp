// Reading a legacy file: the whole file in one read, then header, pages,
// collating sequences, records and duplicate chains in turn.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "recmgr/legacy/internal.h"

namespace legacy {
namespace {

using namespace detail;

// The layout part of out from the header: lengths, flags and keys.
void takelayout(const Header& h, uint32_t ps, File& out) {
  out.form = h.form;
  out.version = h.version;
  out.reclen = h.reclen;
  out.physlen = h.physlen;
  out.pagesize = static_cast<uint16_t>(ps);
  out.fileflags = h.userflags;
  if (h.variable) out.fileflags |= ffvariable;
  if (h.truncate) out.fileflags |= fftruncate;
  out.nrecords = h.nrecords;
  for (const auto& raw : h.keys) {
    Key k;
    for (const RawSeg& rs : raw) {
      k.segs.push_back(rs.seg);
      k.len = static_cast<uint16_t>(k.len + rs.seg.len);
    }
    if (keylinked(h.form, k.segs[0].flags)) k.linked = out.nlinked++;
    out.keys.push_back(std::move(k));
  }
}

// The reading steps after the form is known.
int readlegacy(const uint8_t* data, size_t n, int form, File& out, std::string& why) {
  Image im{data, n};
  Header h;
  if (int st = readheader(im, form, h, why)) return st;
  takelayout(h, im.ps, out);
  PageMap pm;
  if (int st = mappages(im, h, pm, why)) return st;
  if (int st = readacs(im, h, pm, out, why)) return st;
  std::vector<uint32_t> links;
  if (int st = readrecords(im, h, pm, out, links, why)) return st;
  return linkchains(im, out, links, why);
}

// Reads all n bytes of fd into buf; returns 0 or an errno value.
int readall(int fd, std::vector<uint8_t>& buf, size_t n) {
  buf.resize(n);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, buf.data() + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  buf.resize(got);
  return 0;
}

// Status for a failed open.
int openstatus(int err, const char* path, std::string& why) {
  std::string text = std::string(path) + ": " + std::strerror(err);
  if (err == ENOENT || err == ENOTDIR) return fail(why, stnofile, text);
  if (err == EACCES || err == EPERM) return fail(why, stpermission, text);
  return fail(why, stdamaged, text);
}

}  // namespace

// Reads the legacy file at path into out.
int read(const char* path, File& out, std::string& why) {
  out = File{};
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return openstatus(errno, path, why);
  struct stat sb {};
  int err = ::fstat(fd, &sb) ? errno : 0;
  std::vector<uint8_t> buf;
  if (!err && !S_ISREG(sb.st_mode)) {
    ::close(fd);
    return fail(why, stnofile, std::string(path) + ": not a regular file");
  }
  // Positions are 32-bit file offsets: larger files cannot be legacy files.
  if (!err && static_cast<uint64_t>(sb.st_size) >= detail::none32) {
    ::close(fd);
    return fail(why, stdamaged, std::string(path) + ": too large for a record file");
  }
  if (!err) err = readall(fd, buf, static_cast<size_t>(sb.st_size));
  ::close(fd);
  if (err) return fail(why, stdamaged, std::string(path) + ": " + std::strerror(err));
  return readimage(buf.data(), buf.size(), out, why);
}

// Reads a legacy file image already in memory.
int readimage(const uint8_t* data, size_t n, File& out, std::string& why) {
  out = File{};
  int form = format(data, n);
  if (form == fmtours) return fail(why, stnotlegacy, "the file is in the engine's own form, not a legacy file");
  if (form != fmtpre6 && form != fmtv6) return fail(why, stnotlegacy, "not a record file");
  int st = readlegacy(data, n, form, out, why);
  if (st) out = File{};
  return st;
}

// The bytes of record i.
const uint8_t* recdata(const File& f, size_t i) { return f.bytes.data() + f.records[i].start; }

}  // namespace legacy
