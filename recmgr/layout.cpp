// Reading, checking and writing the Create/Stat buffer layout.
#include "recmgr/layout.h"

#include <cstring>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "recmgr/collate.h"

namespace recmgr {
namespace {

// Largest number of key segments a file may have, by page size.
struct SegLimit {
  uint16_t page;
  int segs;
};
constexpr SegLimit seglimits[] = {
    {512, 8}, {1024, 23}, {1536, 24}, {2048, 54}, {2560, 54}, {3072, 54}, {3584, 54},
    {4096, 119},
};

constexpr uint8_t fileversion = 0x60;
constexpr int pageoverhead = 6;  // bytes of a data page that hold no record
constexpr int usagecount = 2;    // bytes of a record's usage count on its page

// Segment limit for a page size, 0 for a page size that is not allowed.
int seglimit(uint16_t page) {
  for (const SegLimit& l : seglimits)
    if (l.page == page) return l.segs;
  return 0;
}

// Checks one segment against the record length, its type and the ACSs;
// returns a status.
int checksegment(const FileDef& def, const Segment& s) {
  if (s.len == 0) return stkeylen;
  if (s.offset + s.len > def.reclen) return stkeypos;
  int st = keytypecheck(segtype(s), s.len);
  if (st == stkeytype) return st;
  if ((s.flags & kfacs) && s.acsno >= def.acs.size()) return stbadacs;
  return st;
}

// Reads one 16-byte key specification.
Segment readsegment(const uint8_t* p) {
  Segment s;
  uint16_t pos = get16(p);
  s.offset = pos ? static_cast<uint16_t>(pos - 1) : 0xFFFF;  // position 0 fails the check
  s.len = get16(p + 2);
  s.flags = get16(p + 4);
  s.type = p[10];
  s.nullval = p[11];
  s.manualkey = p[14];
  s.acsno = p[15];
  return s;
}

// Writes one 16-byte key specification.
void writesegment(uint8_t* p, const Segment& s, uint32_t unique) {
  std::memset(p, 0, keyspecsize);
  put16(p, static_cast<uint16_t>(s.offset + 1));
  put16(p + 2, s.len);
  put16(p + 4, s.flags);
  put32(p + 6, unique);
  p[10] = s.type;
  p[11] = s.nullval;
  p[14] = s.manualkey;
  p[15] = s.acsno;
}

// Number of ACS blocks a Create buffer must hold: one past the highest ACS
// number of a segment that sorts through one (0 when none does).
size_t acscount(const FileDef& def) {
  size_t n = 0;
  for (const Key& k : def.keys)
    for (const Segment& s : k.segs)
      if ((s.flags & kfacs) && s.acsno + 1u > n) n = s.acsno + 1u;
  return n;
}

// Reads the key specifications of nkeys keys starting at p; returns a status.
int readkeys(const uint8_t* buf, int len, int nkeys, FileDef& def) {
  int at = filespecsize;
  for (int k = 0; k < nkeys; k++) {
    Key key;
    for (;;) {
      if (at + keyspecsize > len) return stdatabuf;
      Segment s = readsegment(buf + at);
      at += keyspecsize;
      key.segs.push_back(s);
      key.len = static_cast<uint16_t>(key.len + s.len);
      if (!(s.flags & kfseg)) break;
      if (key.segs.size() > maxkeys) return stnumkeys;
    }
    def.keys.push_back(key);
  }
  return stok;
}

}  // namespace

// Type code a segment sorts by.
int segtype(const Segment& s) {
  if (s.flags & kfext) return s.type;
  return (s.flags & kfbinary) ? ktunsigned : ktstring;
}

// 1 when the key allows duplicates.
int keydups(const Key& k) { return (!k.segs.empty() && (k.segs[0].flags & kfdup)) ? 1 : 0; }

// Number of segments over all keys.
int segcount(const FileDef& def) {
  int n = 0;
  for (const Key& k : def.keys) n += static_cast<int>(k.segs.size());
  return n;
}

// Checks page size, record length, key count and every segment.
int checklayout(const FileDef& def) {
  int limit = seglimit(def.pagesize);
  if (limit == 0) return stpagesize;
  if (def.reclen < 4 || def.reclen > def.pagesize - pageoverhead) return streclen;
  if (def.keys.size() > maxkeys || segcount(def) > limit) return stnumkeys;
  for (const Key& k : def.keys) {
    int total = 0;  // summed here: Key::len is 16 bits and could wrap
    for (const Segment& s : k.segs) total += s.len;
    if (total > maxkeylen || total != k.len) return stkeylen;
    for (const Segment& s : k.segs) {
      int st = checksegment(def, s);
      if (st != stok) return st;
    }
  }
  return stok;
}

// Reads a Create buffer: file specification, key specifications, then the
// ACS blocks by number (as many as the highest number used needs).
int parsecreate(const uint8_t* buf, int len, FileDef& def) {
  def = FileDef{};
  if (len < filespecsize) return stdatabuf;
  def.reclen = get16(buf);
  def.pagesize = get16(buf + 2);
  int nkeys = buf[4];  // byte 5 is the 5.x high byte or the 6.x version: ignored
  def.fileflags = get16(buf + 10);
  if (def.fileflags & ffdupptrs) def.dupptrs = buf[12];
  if (def.fileflags & ffprealloc) def.allocation = get16(buf + 14);
  if (nkeys > maxkeys) return stnumkeys;
  // A new file's records must fit a page with their 2-byte usage count (files
  // made before this limit keep opening: checklayout allows page - 6), and
  // blank truncation is a form of variable-length records.
  if (def.reclen > def.pagesize - pageoverhead - usagecount && seglimit(def.pagesize)) return streclen;
  if ((def.fileflags & fftruncate) && !(def.fileflags & ffvariable)) return stbadflags;
  int st = readkeys(buf, len, nkeys, def);
  if (st != stok) return st;
  int at = filespecsize + keyspecsize * segcount(def);
  size_t nacs = acscount(def);
  if (nacs > maxkeys) return stbadacs;  // a sequence per key at most: Stat must hold them
  for (; def.acs.size() < nacs; at += acssize) {
    if (at + acssize > len || buf[at] != 0xAC) return stbadacs;
    Acs acs;
    std::memcpy(acs.data(), buf + at, acssize);
    def.acs.push_back(acs);
  }
  return checklayout(def);
}

// Writes the Stat result: file specification, key specifications, every ACS block.
int encodestat(const FileDef& def, const FileCounts& counts, int version1, uint8_t* buf,
               uint16_t* len) {
  int need = filespecsize + keyspecsize * segcount(def) + acssize * static_cast<int>(def.acs.size());
  if (need > *len) return stdatabuf;
  std::memset(buf, 0, filespecsize);
  put16(buf, def.reclen);
  put16(buf + 2, def.pagesize);
  put16(buf + 4, static_cast<uint16_t>(def.keys.size()));
  if (version1) buf[5] = fileversion;
  put32(buf + 6, counts.records);
  put16(buf + 10, def.fileflags);
  if (version1) buf[12] = def.dupptrs;
  put16(buf + 14, def.allocation);
  int at = filespecsize;
  for (size_t k = 0; k < def.keys.size(); k++) {
    uint32_t unique = k < counts.unique.size() ? counts.unique[k] : 0;
    for (const Segment& s : def.keys[k].segs) {
      writesegment(buf + at, s, unique);
      at += keyspecsize;
    }
  }
  for (const Acs& a : def.acs) std::memcpy(buf + at, a.data(), acssize), at += acssize;
  *len = static_cast<uint16_t>(need);
  return stok;
}

}  // namespace recmgr
