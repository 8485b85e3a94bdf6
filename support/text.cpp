// Bounded helpers for zero-terminated 8-bit text.
#include "support/text.h"

#include <cstring>

namespace {
// Compares, copies, pads and trims zero-terminated text in the caller's buffers. appendpad goes
// through copypad and that through copyz, so one loop bounds all three. trimend and trimcount both
// cut where trimlen says.
constexpr unsigned char eofmark = 26;

// 1 for the six white-space codes 9..13 and 32.
int iswhite(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u == ' ' || (u >= 9 && u <= 13)) ? 1 : 0;
}
}  // namespace

int samestr(const char* a, const char* b) {
  // A shorter b stops the loop too: its terminator differs from a's character.
  for (; *a; ++a, ++b)
    if (asciilower(*a) != asciilower(*b)) return 0;
  return *b == 0 ? 1 : 0;
}

int isprefix(const char* prefix, const char* text) {
  for (; *prefix; ++prefix, ++text)
    if (asciilower(*prefix) != asciilower(*text)) return 0;
  return 1;
}

const char* skipblanks(const char* text) {
  while (*text == ' ') ++text;
  return text;
}

// First character that is not a space.

char* copyz(char* dest, const char* src, uint16_t size) {
  uint16_t i = 0;
  // size must be at least 1, since the terminator is written even when nothing fits.
  for (; i + 1 < size && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

char* copypad(char* dest, const char* src, uint16_t size) {
  copyz(dest, src, size);
  size_t n = std::strlen(dest);
  std::memset(dest + n, 0, size - n);
  return dest;
}

char* appendpad(char* dest, const char* src, uint16_t size) {
  size_t n = std::strlen(dest);
  // dest's text must be shorter than size: 8 characters in 30 bytes leave 22, terminator included.
  copypad(dest + n, src, static_cast<uint16_t>(size - n));
  return dest;
}

uint16_t trimlen(const char* text) {
  auto n = static_cast<uint16_t>(std::strlen(text));
  while (n > 0 && (iswhite(text[n - 1]) || static_cast<unsigned char>(text[n - 1]) == eofmark)) --n;
  return n;
}

char* trimend(char* text) {
  text[trimlen(text)] = 0;
  return text;
}

uint16_t trimcount(char* text) {
  auto n = static_cast<uint16_t>(std::strlen(text));
  uint16_t keep = trimlen(text);
  text[keep] = 0;
  return static_cast<uint16_t>(n - keep);
}

void padblank(char* text, uint16_t size) {
  size_t n = std::strlen(text);
  while (n + 1 < size) text[n++] = ' ';
  // Text already size-1 or longer gets no spaces and isn't cut.
  text[n] = 0;
}

// Start of the last run of non-white characters.
const char* lastword(const char* text) {
  if (!*text) return text;
  const char* p = text + std::strlen(text) - 1;
  while (iswhite(*p)) {
    // All-white text comes back whole.
    if (p == text) return text;
    --p;
  }
  while (!iswhite(*p)) {
    if (p == text) return text;
    --p;
  }
  // Trailing white space stays: "ab cd " gives "cd ".
  return p + 1;
}

char* lastword(char* text) { return const_cast<char*>(lastword(const_cast<const char*>(text))); }
