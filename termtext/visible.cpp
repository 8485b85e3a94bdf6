#include "termtext/visible.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

namespace termtext {

namespace {

void hexbyte(std::string& out, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", c);
  out += buf;
}

void control(std::string& out, unsigned char c) {
  switch (c) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    case 0x1B: out += "\\e"; return;
    default: hexbyte(out, c);
  }
}

// Length of the valid UTF-8 sequence at s[0] (with its code point), or 0.
// Refuses overlong forms, surrogates and code points above U+10FFFF.
size_t utf8seq(std::string_view s, unsigned& cp) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned c = b(0);
  size_t n;
  unsigned min;
  if (c < 0x80) { cp = c; return 1; }
  if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; min = 0x10000; }
  else return 0;
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool iscontrol(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

Charset localecharset() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0) ? Charset::utf8
                                                                                : Charset::bytes;
}

std::string visible(std::string_view text, Charset charset) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (iscontrol(c)) { control(out, c); ++i; continue; }
    if (c < 0x80) { out += static_cast<char>(c); ++i; continue; }
    if (charset == Charset::bytes) {
      if (c <= 0x9F) hexbyte(out, c);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    unsigned cp = 0;
    size_t n = utf8seq(text.substr(i), cp);
    if (n == 0) { hexbyte(out, c); ++i; continue; }
    if (cp >= 0x80 && cp <= 0x9F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", cp);
      out += buf;
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string visible(std::string_view text) { return visible(text, localecharset()); }

bool isvisible(std::string_view text, Charset charset) { return visible(text, charset) == text; }

}  // namespace termtext
