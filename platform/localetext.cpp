// Arguments from the locale's encoding to CP437, and CP437 texts back.
#include "platform/localetext.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/display.h"

namespace platform {

namespace {

// One Unicode character in the locale's multibyte encoding, '?' when it has
// no form there.
void putlocale(std::string& out, char32_t ch) {
  char buf[MB_LEN_MAX];
  mbstate_t st{};
  size_t n = wcrtomb(buf, static_cast<wchar_t>(ch), &st);
  if (n == static_cast<size_t>(-1)) out += '?';
  else out.append(buf, n);
}

// Converts an argument in an 8-bit or other multibyte locale.
void convertlocale(char* arg) {
  mbstate_t st{};
  size_t len = strlen(arg), in = 0, out = 0;
  while (in < len) {
    wchar_t wc = 0;
    size_t n = mbrtowc(&wc, arg + in, len - in, &st);
    if (n == 0 || n > len - in) {  // invalid or cut short: one byte becomes '?'
      st = mbstate_t{};
      n = 1;
      wc = L'?';
    }
    arg[out++] = static_cast<char>(cp437code(static_cast<char32_t>(wc)));
    in += n;
  }
  arg[out] = 0;
}

}  // namespace

void argcp437(char* arg) {
  if (localeencoding() == Encoding::other) {
    convertlocale(arg);
    return;
  }
  size_t len = strlen(arg);
  utf8cp437(arg, arg, static_cast<int>(len + 1));
}

// Each CP437 code as its character (control bytes kept unless glyphs), in
// UTF-8 or through wcrtomb in another locale.
std::string cp437locale(std::string_view text, bool glyphs) {
  bool utf8 = localeencoding() != Encoding::other;
  std::string out;
  for (char c : text) {
    auto code = static_cast<uint8_t>(c);
    if (code == 0) break;
    if ((code < 0x20 || code == 0x7F) && !glyphs) out += c;
    else if (utf8) out += cp437utf8(&c, 1);
    else putlocale(out, cp437glyph(code));
  }
  return out;
}

// Each code as the terminal shows it: its UTF-8 glyph in a UTF-8 locale;
// elsewhere the character where the locale's set has it, else its ASCII
// fallback (the C locale has no character beyond ASCII).
std::string cp437shown(std::string_view text) {
  if (localeencoding() == Encoding::utf8) return cp437utf8(text.data(), static_cast<int>(text.size()));
  bool ascii = localeencoding() == Encoding::ascii;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto code = static_cast<uint8_t>(c);
    if (code == 0) break;
    if (code >= 0x20 && code < 0x7F) {
      out += c;
      continue;
    }
    char buf[MB_LEN_MAX];
    mbstate_t st{};
    size_t n = ascii ? static_cast<size_t>(-1) : wcrtomb(buf, static_cast<wchar_t>(cp437glyph(code)), &st);
    if (n == static_cast<size_t>(-1)) out += cp437ascii(code);
    else out.append(buf, n);
  }
  return out;
}

}  // namespace platform
