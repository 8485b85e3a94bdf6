/*
 * Turns text into a form a terminal prints without acting on it. One pass sorts each byte:
 * controls are escaped, other ASCII is copied, and higher bytes are handled singly or decoded as
 * UTF-8, depending on the charset.
 */
#include "termtext/visible.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

#include "termtext/utf8.h"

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

bool iscontrol(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

Charset localecharset() {
  // Follows the locale set with setlocale; in the default C locale the answer is bytes.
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
    char32_t cp = 0;
    const auto* at = reinterpret_cast<const unsigned char*>(text.data() + i);
    int used = utf8decode(at, static_cast<int>(text.size() - i), &cp);
    // A sequence cut off by the end of the text (0) is treated like an invalid one (-1). Only one
    // byte is consumed, so decoding resumes at the next: a final E2 82 becomes \xE2\x82.
    if (used <= 0) { hexbyte(out, c); ++i; continue; }
    size_t n = static_cast<size_t>(used);
    if (cp >= 0x80 && cp <= 0x9F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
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
