// Bounded reads of a legacy file: pread on a descriptor (or copies from an
// image in memory), and a small direct-mapped cache of whole pages.
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "recmgr/legacy/internal.h"

namespace legacy::detail {

// Serves byte ranges and whole pages from a descriptor or, when fd is negative, a memory image.
// Pages are loaded through readat into slots that later calls reuse until forget empties them.
Source::~Source() = default;

void Source::usefd(int f, uint64_t n) {
  fd = f;
  image = nullptr;
  size = n;
  forget();
}

void Source::useimage(const uint8_t* p, size_t n) {
  fd = -1;
  image = p;
  size = n;
  forget();
}

uint64_t Source::currentsize() const {
  if (fd < 0) return size;
  struct stat sb {};
  if (::fstat(fd, &sb) != 0) return 0;
  return static_cast<uint64_t>(sb.st_size);
}

int Source::readat(uint64_t off, size_t n, uint8_t* out, std::string& why) const {
  if (fd < 0) {
    // Comparing off first keeps size - off from wrapping: with size 100, off 90 and n 20, 20 > 10
    // fails.
    if (off > size || n > size - off) return fail(why, stdamaged, "the file ends inside a page it needs");
    std::memcpy(out, image + off, n);
    return stok;
  }
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(off + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return fail(why, stdamaged, std::string("cannot read the file: ") + std::strerror(errno));
    if (r == 0) return fail(why, stdamaged, "the file ends inside a page it needs");
    got += static_cast<size_t>(r);
  }
  return stok;
}

// On success p points into the cache, so it holds only until a page with the same pg % slots
// replaces it or the cache is resized.
int Source::page(uint32_t pg, const uint8_t*& p, std::string& why) {
  if (pg >= npages) return fail(why, stdamaged, "a page lies beyond the end of the file");
  if (cache.size() != slots * ps) {
    cache.assign(slots * ps, 0);
    full.fill(0);
  }
  size_t i = pg % slots;
  uint8_t* at = cache.data() + i * ps;
  if (!full[i] || tag[i] != pg) {
    // Emptied before the read, since a failed read can leave the slot partly overwritten under its
    // old tag.
    full[i] = 0;
    if (int st = readat(static_cast<uint64_t>(pg) * ps, ps, at, why)) return st;
    full[i] = 1;
    tag[i] = pg;
  }
  p = at;
  return stok;
}

void Source::forget() { full.fill(0); }

}  // namespace legacy::detail
