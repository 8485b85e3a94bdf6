// Sort images of key values by segment type, direction and case rule.
//
// Every segment image is either fixed-width (string, zstring, the integers) or
// prefix-free (lstring: escaped bytes and a terminator), so concatenating the
// images of the segments keeps the order segment by segment, and inverting the
// bytes of one image reverses that segment's order (descending).
#include "recmgr/collate.h"

#include <cstring>

#include "recmgr/codes.h"

namespace recmgr {
namespace {

// The byte a text byte sorts as: through the ACS table, or folded to upper
// case for a case-insensitive key, or itself.
uint8_t textbyte(const Segment& s, const Acs* acs, uint8_t b) {
  if ((s.flags & kfacs) && acs) return (*acs)[9 + b];
  if ((s.flags & kfnocase) && b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 32);
  return b;
}

// Image of a string segment: every byte, mapped.
void stringimage(const Segment& s, const uint8_t* p, const Acs* acs, std::string& out) {
  if (!((s.flags & kfacs) && acs) && !(s.flags & kfnocase)) {
    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(s.len));  // bytes as they are
    return;
  }
  for (int i = 0; i < s.len; i++) out.push_back(static_cast<char>(textbyte(s, acs, p[i])));
}

// Image of a zstring segment: the bytes before the first zero, mapped, then
// zeros to the segment length.
void zstringimage(const Segment& s, const uint8_t* p, const Acs* acs, std::string& out) {
  int i = 0;
  for (; i < s.len && p[i] != 0; i++) out.push_back(static_cast<char>(textbyte(s, acs, p[i])));
  out.append(static_cast<size_t>(s.len - i), '\0');
}

// Image of an lstring segment: its n content bytes mapped (the length byte is
// not), a zero byte written as 00 FF, and 00 00 at the end.
void lstringimage(const Segment& s, const uint8_t* p, const Acs* acs, std::string& out) {
  int n = p[0] < s.len ? p[0] : s.len - 1;
  for (int i = 1; i <= n; i++) {
    uint8_t b = textbyte(s, acs, p[i]);
    out.push_back(static_cast<char>(b));
    if (b == 0) out.push_back('\xFF');
  }
  out.append(2, '\0');
}

// Image of a little-endian binary segment: bytes most significant first, the
// sign bit flipped for signed types so that negative values sort first.
void binaryimage(const Segment& s, const uint8_t* p, int issigned, std::string& out) {
  size_t at = out.size();
  for (int i = s.len - 1; i >= 0; i--) out.push_back(static_cast<char>(p[i]));
  if (issigned) out[at] = static_cast<char>(out[at] ^ 0x80);
}

// Appends the image of one segment's bytes.
void segimage(const Segment& s, const uint8_t* p, const Acs* acs, std::string& out) {
  size_t at = out.size();
  switch (segtype(s)) {
    case ktzstring: zstringimage(s, p, acs, out); break;
    case ktlstring: lstringimage(s, p, acs, out); break;
    case ktinteger: case ktautoinc: binaryimage(s, p, 1, out); break;
    case ktunsigned: binaryimage(s, p, 0, out); break;
    default: stringimage(s, p, acs, out); break;
  }
  if (s.flags & kfdesc)
    for (size_t i = at; i < out.size(); i++) out[i] = static_cast<char>(~out[i]);
}

// 1 when every byte of the segment in the record is its null value.
int segnull(const Segment& s, const uint8_t* rec) {
  for (int i = 0; i < s.len; i++)
    if (rec[s.offset + i] != s.nullval) return 0;
  return 1;
}

}  // namespace

// Appends the sort image of a key value to out.
void keyimage(const Key& key, const uint8_t* value, const Acs* acs, std::string& out) {
  for (const Segment& s : key.segs) {
    segimage(s, value, acs, out);
    value += s.len;
  }
}

// Copies a record's key value, segment after segment, into out.
void keyfromrecord(const Key& key, const uint8_t* rec, uint8_t* out) {
  for (const Segment& s : key.segs) {
    std::memcpy(out, rec + s.offset, s.len);
    out += s.len;
  }
}

// 1 when the null-key rule of the key's first segment leaves the record out.
int keyisnull(const Key& key, const uint8_t* rec) {
  if (key.segs.empty()) return 0;
  uint16_t flags = key.segs[0].flags;
  if (flags & kfnullany) {
    for (const Segment& s : key.segs)
      if (segnull(s, rec)) return 1;
    return 0;
  }
  if (flags & kfnullall) {
    for (const Segment& s : key.segs)
      if (!segnull(s, rec)) return 0;
    return 1;
  }
  return 0;
}

}  // namespace recmgr
