// Key values of a read file (null rule, distinct values) and the Stat (15)
// data buffer built from its layout.
#include <cstring>
#include <set>
#include <string>

#include "recmgr/legacy/internal.h"

namespace legacy {
namespace {

using namespace detail;

constexpr int ktstring = 0, ktfloat = 2, ktlstring = 10, ktzstring = 11, ktunsigned = 14;

// Type a segment sorts by: the extended code, or string / unsigned binary for old-style keys.
int segtype(const Segment& s) {
  if (s.flags & kfext) return s.type;
  return (s.flags & 0x0004) ? ktunsigned : ktstring;
}

// The byte a text byte counts as: through the ACS, or folded to upper case.
uint8_t textbyte(const File& f, const Segment& s, uint8_t b) {
  if ((s.flags & kfacs) && s.acs >= 0) return f.acs[static_cast<size_t>(s.acs)][9 + b];
  if ((s.flags & kfnocase) && b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 32);
  return b;
}

// Appends the part of a segment that decides equality: text mapped and cut
// at its length (lstring) or terminator (zstring), a float's zero sign dropped.
void segimage(const File& f, const Segment& s, const uint8_t* p, std::string& out) {
  int type = segtype(s);
  std::string img;
  if (type == ktlstring) {
    uint8_t n = p[0] < s.len ? p[0] : static_cast<uint8_t>(s.len - 1);
    img.push_back(static_cast<char>(n));
    for (int i = 1; i <= n; i++) img.push_back(static_cast<char>(textbyte(f, s, p[i])));
  } else if (type == ktstring || type == ktzstring) {
    for (int i = 0; i < s.len && !(type == ktzstring && p[i] == 0); i++)
      img.push_back(static_cast<char>(textbyte(f, s, p[i])));
  } else {
    img.assign(reinterpret_cast<const char*>(p), s.len);
    if (type == ktfloat && (s.len == 4 || s.len == 8)) {
      std::string mag = img;
      mag.back() = static_cast<char>(mag.back() & 0x7F);
      if (mag.find_first_not_of('\0') == std::string::npos) img = mag;
    }
  }
  out.push_back(static_cast<char>(img.size() & 0xFF));
  out.push_back(static_cast<char>(img.size() >> 8));
  out += img;
}

// 1 when every byte of the segment in the record is its null value.
int segisnull(const Segment& s, const uint8_t* rec) {
  for (int i = 0; i < s.len; i++)
    if (rec[s.offset + i] != s.nullval) return 0;
  return 1;
}

// Writes one 16-byte key (segment) description.
void keypart(const Segment& s, uint32_t unique, uint8_t* b) {
  std::memset(b, 0, 16);
  uint32_t pos = s.offset + 1u;
  b[0] = pos & 0xFF, b[1] = (pos >> 8) & 0xFF;
  b[2] = s.len & 0xFF, b[3] = (s.len >> 8) & 0xFF;
  b[4] = s.flags & 0xFF, b[5] = (s.flags >> 8) & 0xFF;
  for (int i = 0; i < 4; i++) b[6 + i] = (unique >> (8 * i)) & 0xFF;
  b[10] = s.type;
  b[11] = s.nullval;
  b[15] = s.acs >= 0 ? static_cast<uint8_t>(s.acs) : 0;
}

}  // namespace

// 1 when record i is left out of key k's index by the key's null rule.
int keynull(const File& f, size_t i, int k) {
  const Key& key = f.keys[static_cast<size_t>(k)];
  const uint8_t* rec = recdata(f, i);
  uint16_t flags = key.segs[0].flags;
  int all = 1, any = 0;
  for (const Segment& s : key.segs) {
    int n = segisnull(s, rec);
    all &= n;
    any |= n;
  }
  if (flags & kfnullall) return all;
  if (flags & kfnullany) return any;
  return 0;
}

// Number of distinct values key k has over the records (nulls left out).
uint32_t uniquevalues(const File& f, int k) {
  std::set<std::string> seen;
  const Key& key = f.keys[static_cast<size_t>(k)];
  for (size_t i = 0; i < f.records.size(); i++) {
    if (keynull(f, i, k)) continue;
    std::string img;
    for (const Segment& s : key.segs) segimage(f, s, recdata(f, i) + s.offset, img);
    seen.insert(std::move(img));
  }
  return static_cast<uint32_t>(seen.size());
}

// Writes the 16-byte file description of the Stat buffer.
void statfilepart(const File& f, int version1, uint8_t* b) {
  std::memset(b, 0, 16);
  auto put16 = [](uint8_t* p, uint32_t v) { p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF; };
  put16(b, f.reclen);
  put16(b + 2, f.pagesize);
  put16(b + 4, f.keys.size());
  if (f.form == fmtv6) b[5] = version1 ? static_cast<uint8_t>(f.version >> 4) : 0;
  put16(b + 6, f.nrecords & 0xFFFF);
  put16(b + 8, f.nrecords >> 16);
  put16(b + 10, f.fileflags);
  if (f.form == fmtv6 && version1) {
    SlotLayout sl = slotlayout(f.form, f.fileflags & ffvariable, f.fileflags & fftruncate, f.reclen, f.nlinked);
    b[12] = static_cast<uint8_t>(f.physlen > sl.need ? (f.physlen - sl.need) / 8 : 0);
  }
  // 14: unused pages are not tracked by this reader and read as 0.
}

// Fills a Stat (15) data buffer from the layout.
int statbuffer(const File& f, int version1, uint8_t* buf, uint16_t* len) {
  size_t nseg = 0;
  for (const Key& k : f.keys) nseg += k.segs.size();
  size_t need = 16 + 16 * nseg + 265 * f.acs.size();
  if (!buf || !len || need > *len) return 22;
  statfilepart(f, version1, buf);
  uint8_t* at = buf + 16;
  for (size_t k = 0; k < f.keys.size(); k++) {
    uint32_t unique = uniquevalues(f, static_cast<int>(k));
    for (const Segment& s : f.keys[k].segs) keypart(s, unique, at), at += 16;
  }
  for (const Acs& a : f.acs) std::memcpy(at, a.data(), a.size()), at += a.size();
  *len = static_cast<uint16_t>(need);
  return stok;
}

}  // namespace legacy
