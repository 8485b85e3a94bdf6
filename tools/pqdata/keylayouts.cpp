// The key layouts of the five record files and the Create buffers built from
// them.
#include "tools/pqdata/keylayouts.h"

#include <cstring>

namespace pqdata {
namespace {

constexpr uint16_t flagdup = 0x0001, flagseg = 0x0010, flagext = 0x0100;
constexpr uint8_t typestring = 0, typeinteger = 1;

// One key segment: 1-based position, length, type, and whether more follow.
struct Segment {
  uint16_t position, length;
  uint8_t type;
  bool dup, more;
};

struct Layout {
  const char* name;
  uint16_t reclen;
  int keys;
  std::vector<Segment> segments;
};

// Completion: key 0 User-ID + name, key 1 User-ID (duplicates). Definition: key
// 0 name. Question: key 0 name + number. Answer: key 0 name + User-ID + number,
// key 1 name + number (duplicates), key 2 User-ID (duplicates). Tally: key 0 name.
const std::vector<Layout>& layouts() {
  static const std::vector<Layout> all = {
      {compname, complen, 2,
       {{1, 30, typestring, false, true}, {31, 26, typestring, false, false},
        {1, 30, typestring, true, false}}},
      {defname, deflen, 1, {{1, 26, typestring, false, false}}},
      {questname, questlen, 1,
       {{3, 26, typestring, false, true}, {1, 2, typeinteger, false, false}}},
      {ansname, anslen, 3,
       {{3, 26, typestring, false, true}, {29, 30, typestring, false, true},
        {1, 2, typeinteger, false, false}, {3, 26, typestring, true, true},
        {1, 2, typeinteger, true, false}, {29, 30, typestring, true, false}}},
      {tallyname, tallylen, 1, {{1, 26, typestring, false, false}}},
  };
  return all;
}

// Stores a 16-bit little-endian value.
void put16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v & 0xFF);
  at[1] = uint8_t(v >> 8);
}

}  // namespace

// The Create (14) data buffer of the named file: file specification, then one
// key specification per segment.
std::vector<uint8_t> createbuffer(const char* name) {
  for (const Layout& l : layouts()) {
    if (std::strcmp(l.name, name) != 0) continue;
    std::vector<uint8_t> buf(16 + 16 * l.segments.size(), 0);
    put16(&buf[0], l.reclen);
    put16(&buf[2], 4096);
    put16(&buf[4], uint16_t(l.keys));
    for (size_t i = 0; i < l.segments.size(); i++) {
      const Segment& s = l.segments[i];
      uint8_t* k = &buf[16 + 16 * i];
      put16(k, s.position);
      put16(k + 2, s.length);
      put16(k + 4, uint16_t(flagext | (s.dup ? flagdup : 0) | (s.more ? flagseg : 0)));
      k[10] = s.type;
    }
    return buf;
  }
  return {};
}

}  // namespace pqdata
