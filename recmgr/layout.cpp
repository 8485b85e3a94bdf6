// Reading, checking and writing the Create/Stat buffer layout.
#include "recmgr/layout.h"

#include <cstring>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"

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

// Status for a segment length that its type does not allow, 0 when it fits.
int checktypelen(int type, uint16_t len) {
  switch (type) {
    case ktinteger: case ktunsigned:
      return (len == 1 || len == 2 || len == 4 || len == 8) ? stok : stkeylen;
    case ktautoinc:
      return (len == 2 || len == 4 || len == 8) ? stok : stkeylen;
    case ktlstring: case ktzstring:
      return (len >= 2) ? stok : stkeylen;
    default:
      return stok;
  }
}

// Checks one segment against the record length; returns a status.
int checksegment(const FileDef& def, const Segment& s) {
  if (s.len == 0) return stkeylen;
  if (s.offset + s.len > def.reclen) return stkeypos;
  int type = segtype(s);
  if ((s.flags & kfext) && !keytypeok(type)) return stkeytype;
  if ((s.flags & kfacs) && !def.acs) return stbadacs;
  return checktypelen(type, s.len);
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

// 1 when any segment uses the alternate collating sequence.
int usesacs(const FileDef& def) {
  for (const Key& k : def.keys)
    for (const Segment& s : k.segs)
      if (s.flags & kfacs) return 1;
  return 0;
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

// Reads a Create buffer: file specification, key specifications, ACS block.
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
  if (usesacs(def)) {
    int at = filespecsize + keyspecsize * segcount(def);
    if (at + acssize > len || buf[at] != 0xAC) return stbadacs;
    Acs acs;
    std::memcpy(acs.data(), buf + at, acssize);
    def.acs = acs;
  }
  return checklayout(def);
}

// Writes the Stat result: file specification, key specifications, ACS block.
int encodestat(const FileDef& def, const FileCounts& counts, int version1, uint8_t* buf,
               uint16_t* len) {
  int need = filespecsize + keyspecsize * segcount(def) + (def.acs ? acssize : 0);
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
  if (def.acs) std::memcpy(buf + at, def.acs->data(), acssize);
  *len = static_cast<uint16_t>(need);
  return stok;
}

}  // namespace recmgr
