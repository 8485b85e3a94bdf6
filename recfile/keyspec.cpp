// The key layout of the current file as the record manager's Stat reports it.
#include <cstring>

#include "recfile/recfile.h"

namespace {

constexpr uint16_t statroom = 34000;  // file spec, 119 segments and their ACS blocks
uint8_t statbuf[statroom];            // static: a report never allocates for it
constexpr int filespec = 16, keyspec = 16;
constexpr uint16_t segmented = 0x0010;

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

// Walks the key specifications that Stat returns, key by key.
int rfsegments(int16_t keyno, RfSegment* segs, int max) {
  std::memset(statbuf, 0, statroom);
  rfstat(statbuf, statroom);
  int keys = statbuf[4];
  if (keyno < 0 || keyno >= keys) return 0;
  const uint8_t* p = statbuf + filespec;
  const uint8_t* end = statbuf + statroom;
  int key = 0, n = 0;
  for (; key <= keyno && p + keyspec <= end; p += keyspec) {
    uint16_t flags = get16(p + 4);
    if (key == keyno) {
      if (n >= max) return 0;
      segs[n++] = {get16(p), get16(p + 2), flags, p[10]};
    }
    if (!(flags & segmented)) key++;
  }
  return key > keyno ? n : 0;
}
