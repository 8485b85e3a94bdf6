// Sort images of key values, one rule per key type.
//
// Every segment image is either fixed-width (all types but lstring) or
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

// Image of an unsigned little-endian number of any length: its bytes most
// significant first. Date (day, month, year u16) and time (hundredths,
// second, minute, hour) sort by the same image: year, month, day and hour,
// minute, second, hundredths.
void unsignedimage(const Segment& s, const uint8_t* p, const Acs*, std::string& out) {
  for (int i = s.len - 1; i >= 0; i--) out.push_back(static_cast<char>(p[i]));
}

// Image of a two's complement little-endian integer: as unsigned, with the
// sign bit flipped so that negative values sort first.
void signedimage(const Segment& s, const uint8_t* p, const Acs* acs, std::string& out) {
  size_t at = out.size();
  unsignedimage(s, p, acs, out);
  out[at] = static_cast<char>(out[at] ^ 0x80);
}

// Little-endian value of n <= 8 bytes.
uint64_t readle(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = v << 8 | p[i];
  return v;
}

// Appends the n <= 8 low bytes of v, most significant first.
void putbe(uint64_t v, int n, std::string& out) {
  for (int i = n - 1; i >= 0; i--) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Image of a sign-and-magnitude number of n bytes: magnitudes grow away from
// a middle value, downwards for negative numbers, so both zeros meet in it.
void signmagimage(int negative, uint64_t mag, int n, std::string& out) {
  uint64_t middle = uint64_t(1) << (8 * n - 1);
  putbe(negative ? middle - mag : middle + mag, n, out);
}

// Image of a binary float (4 or 8 bytes, the layout of C float and double):
// sign in the top bit, exponent and fraction below it; the two zeros are equal.
void floatimage(const Segment& s, const uint8_t* p, const Acs*, std::string& out) {
  int n = s.len;
  uint64_t v = readle(p, n);
  uint64_t signbit = uint64_t(1) << (8 * n - 1);
  signmagimage((v & signbit) != 0, v & (signbit - 1), n, out);
}

// Image of a bfloat, the older BASIC binary float (4 or 8 bytes): the last
// byte holds the exponent (0: the value is zero, whatever the other bytes
// hold), the top bit of the byte before it the sign, and the bits below the
// sign the fraction, most significant first.
void bfloatimage(const Segment& s, const uint8_t* p, const Acs*, std::string& out) {
  int n = s.len;
  uint64_t v = readle(p, n);
  int signat = 8 * n - 9;
  uint64_t exponent = p[n - 1];
  uint64_t fraction = v & ((uint64_t(1) << signat) - 1);
  uint64_t mag = exponent ? (exponent << signat | fraction) : 0;
  signmagimage(mag && (v >> signat & 1), mag, n, out);
}

// Appends a sign-class byte and the digits of a signed decimal digit string,
// inverted when negative; a negative zero sorts as zero.
void decimaldigits(int negative, const std::string& digits, int allzero, std::string& out) {
  negative = negative && !allzero;
  out.push_back(negative ? '\0' : '\1');
  for (char c : digits) out.push_back(negative ? static_cast<char>(~c) : c);
}

// Image of packed decimal (decimal, money): two digits a byte, most
// significant first, the last half-byte the sign (B or D negative, any other
// positive). The decimal point is fixed for the key, so digits order values.
void packedimage(const Segment& s, const uint8_t* p, const Acs*, std::string& out) {
  int n = s.len;
  uint8_t sign = p[n - 1] & 0x0F;
  std::string digits(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  digits.back() = static_cast<char>(p[n - 1] & 0xF0);
  int zero = digits.find_first_not_of('\0') == std::string::npos;
  decimaldigits(sign == 0x0B || sign == 0x0D, digits, zero, out);
}

// The digit and sign of the last byte of a numeric value: a plain digit is
// positive; the sign is overpunched as '{' and 'A'-'I' for +0..+9, '}' and
// 'J'-'R' for -0..-9, or 'p'-'y' for -0..-9. Another byte stays itself.
char overpunch(uint8_t b, int* negative) {
  *negative = 0;
  if (b == '{') return '0';
  if (b >= 'A' && b <= 'I') return static_cast<char>('1' + (b - 'A'));
  *negative = 1;
  if (b == '}') return '0';
  if (b >= 'J' && b <= 'R') return static_cast<char>('1' + (b - 'J'));
  if (b >= 'p' && b <= 'y') return static_cast<char>('0' + (b - 'p'));
  *negative = 0;
  return static_cast<char>(b);
}

// Image of numeric: ASCII digits, most significant first, leading blanks
// counting as zeros, the sign overpunched on the last digit.
void numericimage(const Segment& s, const uint8_t* p, const Acs*, std::string& out) {
  int n = s.len;
  std::string digits;
  for (int i = 0; i < n - 1; i++) digits.push_back(p[i] == ' ' ? '0' : static_cast<char>(p[i]));
  int negative = 0;
  digits.push_back(overpunch(p[n - 1], &negative));
  int zero = digits.find_first_not_of('0') == std::string::npos;
  decimaldigits(negative, digits, zero, out);
}

using ImageFn = void (*)(const Segment&, const uint8_t*, const Acs*, std::string&);

// The lengths a type allows (minlen..maxlen, and with sizes set only the
// lengths among 1, 2, 4 and 8 whose bit 1 << log2(length) is in sizes) and
// its image.
struct TypeRule {
  int type;
  int minlen, maxlen;
  uint8_t sizes;
  ImageFn image;
};

constexpr uint8_t b1 = 1, b2 = 2, b4 = 4, b8 = 8;

constexpr TypeRule typerules[] = {
    {ktstring, 1, maxkeylen, 0, stringimage},
    {ktinteger, 1, 8, b1 | b2 | b4 | b8, signedimage},
    {ktfloat, 4, 8, b4 | b8, floatimage},
    {ktdate, 4, 4, 0, unsignedimage},
    {kttime, 4, 4, 0, unsignedimage},
    {ktdecimal, 1, maxkeylen, 0, packedimage},
    {ktmoney, 1, maxkeylen, 0, packedimage},
    {ktlogical, 1, 2, 0, unsignedimage},
    {ktnumeric, 1, maxkeylen, 0, numericimage},
    {ktbfloat, 4, 8, b4 | b8, bfloatimage},
    {ktlstring, 2, maxkeylen, 0, lstringimage},
    {ktzstring, 2, maxkeylen, 0, zstringimage},
    {ktunsigned, 1, maxkeylen, 0, unsignedimage},
    {ktautoinc, 2, 8, b2 | b4 | b8, signedimage},
};

// The rule of a type, null for a type without an order here.
const TypeRule* ruleof(int type) {
  for (const TypeRule& r : typerules)
    if (r.type == type) return &r;
  return nullptr;
}

// 1 when the rule allows the length.
int lengthok(const TypeRule& r, int len) {
  if (len < r.minlen || len > r.maxlen) return 0;
  if (!r.sizes) return 1;
  int bit = len == 1 ? b1 : len == 2 ? b2 : len == 4 ? b4 : len == 8 ? b8 : 0;
  return (r.sizes & bit) != 0;
}

// Appends the image of one segment's bytes.
void segimage(const Segment& s, const uint8_t* p, const std::vector<Acs>& acs, std::string& out) {
  size_t at = out.size();
  const Acs* table = ((s.flags & kfacs) && s.acsno < acs.size()) ? &acs[s.acsno] : nullptr;
  const TypeRule* r = ruleof(segtype(s));
  (r ? r->image : stringimage)(s, p, table, out);  // layouts are checked: r is set
  if (s.flags & kfdesc)
    for (size_t i = at; i < out.size(); i++) out[i] = static_cast<char>(~out[i]);
}

// Length of the image of segment s's bytes p when it equals the first bytes
// of sk (room bytes), else -1; the image own is built only for the types
// whose image is not a byte-for-byte map of the value. A string's image is
// its bytes mapped (case, ACS), an integer's its bytes most significant
// first (the sign bit flipped when signed); descending inverts every byte.
long segmatches(const Segment& s, const uint8_t* p, const std::vector<Acs>& acs, const uint8_t* sk,
                size_t room, std::string& own) {
  const size_t len = s.len;
  const uint8_t inv = (s.flags & kfdesc) ? 0xFF : 0;
  const int type = segtype(s);
  uint8_t top = 0;
  switch (type) {
    case ktstring: {
      if (len > room) return -1;
      const Acs* table = ((s.flags & kfacs) && s.acsno < acs.size()) ? &acs[s.acsno] : nullptr;
      if (!table && !(s.flags & kfnocase) && !inv) return std::memcmp(p, sk, len) == 0 ? long(len) : -1;
      for (size_t i = 0; i < len; i++)
        if (static_cast<uint8_t>(textbyte(s, table, p[i]) ^ inv) != sk[i]) return -1;
      return long(len);
    }
    case ktinteger: case ktautoinc:
      top = 0x80;
      [[fallthrough]];
    case ktunsigned: case ktdate: case kttime: case ktlogical:
      if (len > room || len == 0) return -1;
      if (static_cast<uint8_t>(p[len - 1] ^ top ^ inv) != sk[0]) return -1;
      for (size_t j = 1; j < len; j++)
        if (static_cast<uint8_t>(p[len - 1 - j] ^ inv) != sk[j]) return -1;
      return long(len);
    default:
      own.clear();
      segimage(s, p, acs, own);
      if (own.size() > room || std::memcmp(own.data(), sk, own.size()) != 0) return -1;
      return long(own.size());
  }
}

// 1 when every byte of the segment in the record is its null value.
int segnull(const Segment& s, const uint8_t* rec) {
  for (int i = 0; i < s.len; i++)
    if (rec[s.offset + i] != s.nullval) return 0;
  return 1;
}

}  // namespace

void keyimage(const Key& key, const uint8_t* value, const std::vector<Acs>& acs, std::string& out) {
  for (const Segment& s : key.segs) {
    segimage(s, value, acs, out);
    value += s.len;
  }
}

int keytypecheck(int type, int len) {
  const TypeRule* r = ruleof(type);
  if (!r) return stkeytype;
  return lengthok(*r, len) ? stok : stkeylen;
}

void keyfromrecord(const Key& key, const uint8_t* rec, uint8_t* out) {
  for (const Segment& s : key.segs) {
    std::memcpy(out, rec + s.offset, s.len);
    out += s.len;
  }
}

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

int recordmatches(const Key& key, const uint8_t* rec, const std::vector<Acs>& acs, const uint8_t* sk,
                  size_t n) {
  if (keyisnull(key, rec)) return 0;
  static std::string own;  // kept between calls; no image is longer
  if (own.capacity() < 2 * maxkeylen + 2) own.reserve(2 * maxkeylen + 2);
  size_t at = 0;
  for (const Segment& s : key.segs) {
    long len = segmatches(s, rec + s.offset, acs, sk + at, n - at, own);
    if (len < 0) return 0;
    at += static_cast<size_t>(len);
  }
  return at == n;
}

KeyPlan keyplan(const Key& key, const std::vector<Acs>& acs) {
  KeyPlan plan;
  for (size_t i = 0; i < key.segs.size(); i++) {
    const Segment& s = key.segs[i];
    KeyPlan::Run r;
    r.offset = s.offset;
    r.len = s.len;
    const int type = segtype(s);
    const int mapped = (s.flags & (kfdesc | kfnocase)) || ((s.flags & kfacs) && s.acsno < acs.size());
    if (type == ktstring && !mapped) {
      r.kind = KeyPlan::bytes;
    } else if (s.len > 0 && (type == ktinteger || type == ktautoinc || type == ktunsigned || type == ktdate ||
                             type == kttime || type == ktlogical)) {
      r.kind = KeyPlan::integer;
      r.top = (type == ktinteger || type == ktautoinc) ? 0x80 : 0;
      r.inv = (s.flags & kfdesc) ? 0xFF : 0;
    } else {
      r.kind = KeyPlan::other;
      r.seg = static_cast<uint16_t>(i);
    }
    KeyPlan::Run* last = plan.runs.empty() ? nullptr : &plan.runs.back();
    if (last && last->kind == KeyPlan::bytes && r.kind == KeyPlan::bytes && last->offset + last->len == r.offset)
      last->len = static_cast<uint16_t>(last->len + r.len);
    else
      plan.runs.push_back(r);
    KeyPlan::Run c;
    c.offset = s.offset;
    c.len = s.len;
    if (!plan.copies.empty() && plan.copies.back().offset + plan.copies.back().len == c.offset)
      plan.copies.back().len = static_cast<uint16_t>(plan.copies.back().len + c.len);
    else
      plan.copies.push_back(c);
  }
  plan.nullrule = !key.segs.empty() && (key.segs[0].flags & (kfnullany | kfnullall));
  return plan;
}

int planmatches(const KeyPlan& plan, const Key& key, const uint8_t* rec, const std::vector<Acs>& acs,
                const uint8_t* sk, size_t n) {
  if (plan.nullrule && keyisnull(key, rec)) return 0;
  static std::string own;  // kept between calls, as in recordmatches
  if (own.capacity() < 2 * maxkeylen + 2) own.reserve(2 * maxkeylen + 2);
  size_t at = 0;
  for (const KeyPlan::Run& r : plan.runs) {
    const uint8_t* p = rec + r.offset;
    const size_t len = r.len;
    switch (r.kind) {
      case KeyPlan::bytes:
        if (len > n - at || std::memcmp(p, sk + at, len) != 0) return 0;
        at += len;
        break;
      case KeyPlan::integer: {
        if (len > n - at) return 0;
        const uint8_t* q = sk + at;
        if (static_cast<uint8_t>(p[len - 1] ^ r.top ^ r.inv) != q[0]) return 0;
        for (size_t j = 1; j < len; j++)
          if (static_cast<uint8_t>(p[len - 1 - j] ^ r.inv) != q[j]) return 0;
        at += len;
        break;
      }
      case KeyPlan::other: {
        long got = segmatches(key.segs[r.seg], p, acs, sk + at, n - at, own);
        if (got < 0) return 0;
        at += static_cast<size_t>(got);
        break;
      }
    }
  }
  return at == n;
}

void plankey(const KeyPlan& plan, const uint8_t* rec, uint8_t* out) {
  for (const KeyPlan::Run& c : plan.copies) {
    std::memcpy(out, rec + c.offset, c.len);
    out += c.len;
  }
}

}  // namespace recmgr
