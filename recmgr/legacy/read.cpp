// Opening a legacy file: its header, key definitions, page allocation
// tables and collating sequences, nothing more; and the file's stamp for
// change detection.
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

// The layout part of the state from the header: lengths, flags and keys.
void takelayout(State& s) {
  const Header& h = s.h;
  Layout& out = s.lay;
  out = Layout{};
  out.form = h.form;
  out.version = h.version;
  out.reclen = h.reclen;
  out.physlen = h.physlen;
  out.pagesize = static_cast<uint16_t>(s.src.ps);
  out.fileflags = h.userflags;
  if (h.variable) out.fileflags |= ffvariable;
  if (h.truncate) out.fileflags |= fftruncate;
  out.nrecords = h.nrecords;
  for (const auto& raw : h.keys) {
    Key k;
    for (const RawSeg& rs : raw) {
      k.segs.push_back(rs.seg);
      // The segment lengths add up to the key length: segments of 4 and 10 bytes give 14.
      k.len = static_cast<uint16_t>(k.len + rs.seg.len);
    }
    // The first segment's flags decide for the whole key, so each key needs at least one segment.
    // Linked keys are numbered in key order: if only the first and third of three keys are linked,
    // they get 0 and 1 and nlinked ends at 2.
    if (keylinked(h.form, k.segs[0].flags)) k.linked = out.nlinked++;
    out.keys.push_back(std::move(k));
  }
  // This must follow the key loop, because the slot layout depends on the final nlinked.
  s.sl = slotlayout(h.form, h.variable, h.truncate, h.reclen, out.nlinked);
  s.slots = (s.src.ps - pageheader) / h.physlen;
  // Bytes of the slot beyond what the layout needs, in units of 8 and rounded down: need 100 and
  // physlen 120 give 2.
  if (h.form == formv6 && h.physlen > s.sl.need) out.sparedups = static_cast<uint8_t>((h.physlen - s.sl.need) / 8);
}

// Status for a failed open.
int openstatus(int err, const char* path, std::string& why) {
  std::string text = std::string(path) + ": " + std::strerror(err);
  if (err == ENOENT || err == ENOTDIR) return fail(why, stnofile, text);
  if (err == EACCES || err == EPERM) return fail(why, stpermission, text);
  return fail(why, stio, text);
}

// The form of the file from its first bytes.
int headform(const Source& src, std::string& why) {
  uint8_t head[headsize] = {};
  size_t n = src.size < headsize ? static_cast<size_t>(src.size) : headsize;
  // An empty file skips the read and leaves the form check to format() with n = 0.
  if (n && src.readat(0, n, head, why)) return -1;
  int form = format(head, n);
  // Statuses come back negated so that they cannot be mistaken for a form; -1 is kept for a read
  // error, and openfrom tells the two apart.
  if (form == formours) return fail(why, -stnotours, "the file is in the engine's own form, not a legacy file");
  if (form != formpre6 && form != formv6) return fail(why, -stnotours, "not a record file");
  return form;
}

}  // namespace

Reader::Reader() : s(std::make_unique<State>()) {}

Reader::~Reader() {
  if (fd >= 0) ::close(fd);
}

const Layout& Reader::layout() const { return s->lay; }

// Limits the total work of a whole read. The blanks restored over all records share one budget: a
// file of 1000000 bytes allows 4065536. Tail fragments are also marked as taken until the next
// openfrom, so reading the same variable tail twice reports a loop.
void Reader::strict() {
  s->strict = 1;
  s->blankbudget = 4 * s->src.size + 65536;
}

int Reader::openfrom(std::string& why) {
  int form = headform(s->src, why);
  if (form == -1) return stio;
  if (form < 0) return -form;
  // State derived from earlier contents is dropped first, so a reopen collects the free chain anew
  // and reads no stale cached page.
  s->freeread = 0;
  s->freed.clear();
  s->taken.clear();
  s->src.forget();
  if (int st = readheader(s->src, form, s->h, why)) return st;
  // The order matters: the layout and page map come from the header, and readacs needs the
  // layout's keys and, for 6.x, the page map.
  takelayout(*s);
  mappages(s->src, s->h, s->pm);
  return readacs(*s, why);
}

int Reader::open(const char* path, std::string& why) {
  if (fd >= 0) ::close(fd);
  // A failed open leaves fd negative, so the destructor does not close the old descriptor again.
  fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return openstatus(errno, path, why);
  struct stat sb {};
  if (::fstat(fd, &sb) != 0) return openstatus(errno, path, why);
  if (!S_ISREG(sb.st_mode)) return fail(why, stnofile, std::string(path) + ": not a regular file");
  // Positions are 32-bit file offsets: larger files cannot be legacy files.
  if (static_cast<uint64_t>(sb.st_size) >= none32)
    return fail(why, stio, std::string(path) + ": too large for a record file");
  s->src.usefd(fd, static_cast<uint64_t>(sb.st_size));
  return openfrom(why);
}

int Reader::openimage(const uint8_t* data, size_t n, std::string& why) {
  s->src.useimage(data, n);
  return openfrom(why);
}

int Reader::reopen(std::string& why) {
  uint64_t n = s->src.currentsize();
  if (n >= none32) return fail(why, stio, "the file grew too large for a record file");
  // The size is set before openfrom, since headform limits its read by it.
  s->src.size = n;
  int strict = s->strict;
  int st = openfrom(why);
  // Run again even after a failed open, because the blank budget depends on the new size and may
  // be partly spent.
  if (strict) this->strict();
  return st;
}

void Reader::forget() { s->src.forget(); }

// The stamp as of the last open, taken from the header in memory; record() compares it with
// currentstamp() to notice a change during a tail read.
Stamp Reader::stamp() const {
  return {s->src.size, s->h.fcrpage, s->h.usage, s->h.nrecords, s->h.pagecount};
}

int Reader::currentstamp(Stamp& out, std::string& why) {
  out = Stamp{};
  out.size = s->src.currentsize();
  uint8_t fcr[2][fcrstampbytes] = {};
  int copies = s->h.form == formv6 ? 2 : 1;
  // The 6.x copies start at offsets 0 and ps, so the file must hold two full pages; pre-6 needs
  // one.
  for (int i = 0; i < copies; i++)
    if (out.size < static_cast<uint64_t>(i + 1) * s->src.ps ||
        s->src.readat(static_cast<uint64_t>(i) * s->src.ps, sizeof fcr[i], fcr[i], why))
      return stio;
  uint32_t cur = copies == 2 ? currentfcr(fcr[0], fcr[1]) : 0;
  const uint8_t* f = fcr[cur];
  out.fcrpage = cur;
  out.usage = copies == 2 ? get32(f + fcrusage) : 0;
  // The count is stored as two 16-bit halves: high 1 and low 2 give 65538.
  out.nrecords = static_cast<uint32_t>(get16(f + fcrrecshigh)) << 16 | get16(f + fcrrecslow);
  out.pagecount = static_cast<uint32_t>(get16(f + fcrpageshigh)) << 16 | get16(f + fcrpageslow);
  return stok;
}

}  // namespace legacy
