/*
 * Converts between UTF-8 bytes and code points, holding no state between calls. The decoder takes
 * the length from the lead byte, gathers six bits from each continuation byte and checks the range
 * last; the encoder does no such checks.
 */
#include "termtext/utf8.h"

namespace termtext {

int utf8decode(const unsigned char* s, int n, char32_t* ch) {
  if (n <= 0) return 0;
  unsigned char b = s[0];
  int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : -1;
  if (len < 0 || b == 0xC0 || b == 0xC1 || b > 0xF4) return -1;
  // Keeps the lead byte's payload: for length 3 the mask is 0x0F, so 0xE2 gives 2.
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (int i = 1; i < len; i++) {
    if (i >= n) return 0;
    if ((s[i] & 0xC0) != 0x80) return -1;
    c = (c << 6) | (s[i] & 0x3F);
  }
  // Smallest code point per length: E0 80 80 gives 0, below 0x800, hence overlong.
  static constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  *ch = c;
  return len;
}

int utf8encode(char32_t ch, char* out) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    return 1;
  }
  if (ch < 0x800) {
    out[0] = static_cast<char>(0xC0 | (ch >> 6));
    out[1] = static_cast<char>(0x80 | (ch & 0x3F));
    return 2;
  }
  if (ch < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (ch >> 12));
    out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (ch & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (ch >> 18));
  out[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (ch & 0x3F));
  return 4;
}

}  // namespace termtext
