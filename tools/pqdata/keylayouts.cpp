// The key layouts of the five record files and the Create buffers built from
// them.
#include "tools/pqdata/keylayouts.h"

#include <cstring>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"

namespace pqdata {
namespace {

using namespace recmgr;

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
       {{1, 30, ktstring, false, true}, {31, 26, ktstring, false, false},
        {1, 30, ktstring, true, false}}},
      {defname, deflen, 1, {{1, 26, ktstring, false, false}}},
      {questname, questlen, 1,
       {{3, 26, ktstring, false, true}, {1, 2, ktinteger, false, false}}},
      {ansname, anslen, 3,
       {{3, 26, ktstring, false, true}, {29, 30, ktstring, false, true},
        {1, 2, ktinteger, false, false}, {3, 26, ktstring, true, true},
        {1, 2, ktinteger, true, false}, {29, 30, ktstring, true, false}}},
      {tallyname, tallylen, 1, {{1, 26, ktstring, false, false}}},
  };
  return all;
}

}  // namespace

// The Create data buffer of the named file: file specification, then one
// key specification per segment.
std::vector<uint8_t> createbuffer(const char* name) {
  for (const Layout& l : layouts()) {
    if (std::strcmp(l.name, name) != 0) continue;
    std::vector<uint8_t> buf(filespecsize + keyspecsize * l.segments.size(), 0);
    put16(&buf[0], l.reclen);
    put16(&buf[2], 4096);
    put16(&buf[4], uint16_t(l.keys));
    for (size_t i = 0; i < l.segments.size(); i++) {
      const Segment& s = l.segments[i];
      uint8_t* k = &buf[filespecsize + keyspecsize * i];
      put16(k, s.position);
      put16(k + 2, s.length);
      put16(k + 4, uint16_t(kfext | (s.dup ? kfdup : 0) | (s.more ? kfseg : 0)));
      k[10] = s.type;
    }
    return buf;
  }
  return {};
}

}  // namespace pqdata
