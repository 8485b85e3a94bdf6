// Code page 437 and Unicode: the glyph table and the conversions both ways.
#include "platform/cp437.h"

#include <algorithm>
#include <array>

#include "termtext/utf8.h"

namespace {

// The Unicode character each CP437 code shows as; 0x00 is a blank and 0x01 to
// 0x1F and 0x7F are the PC's glyphs, not controls.
constexpr char32_t glyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0_
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 1_
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 2_
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 3_
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 4_
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 5_
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 6_
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 7_
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 8_
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 9_
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A_
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B_
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C_
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D_
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E_
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F_
};

// Nearest ASCII of each CP437 code 0x00-0x1F, 0x7F-0xFF for locales that
// cannot show the glyph.
constexpr char asciilow[] = " oo******ooMF!!*><|!PS_|^v><L-^v";
constexpr char asciihigh[] =
    "^"
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--24!<>" "###|++++++|+++++"
    "++++-++++++++=++" "+++++++++++##+##" "aBGpSsutFTOd8fen" "=+><()/~o..vn2# ";

static_assert(sizeof asciilow == 33 && sizeof asciihigh == 130, "one entry per code");

struct Alternative {
  char32_t ch;
  uint8_t code;
};

// Characters typed or pasted that also stand for a CP437 code.
constexpr Alternative alternatives[] = {
    {0x25C6, 0x04}, {0x25B6, 0x10}, {0x25C0, 0x11}, {0x03B2, 0xE1},
    {0x03BC, 0xE6}, {0x2126, 0xEA}, {0x0000, 0x00},
};

struct Reverse {
  char32_t ch;
  uint8_t code;
};

// The glyph table sorted by character, for the reverse lookup. Code 0x20 wins
// over 0x00 for the blank.
constexpr std::array<Reverse, 256> makereverse() {
  std::array<Reverse, 256> r{};
  for (int c = 0; c < 256; c++) r[c] = {glyphs[c], static_cast<uint8_t>(c)};
  r[0] = {0xFFFFFFFF, 0};  // 0x00 is reached through the alternatives only
  std::sort(r.begin(), r.end(), [](const Reverse& a, const Reverse& b) { return a.ch < b.ch; });
  return r;
}

constexpr std::array<Reverse, 256> reverse = makereverse();

// The CP437 code of ch, or -1. The control characters 0x01 to 0x1F and 0x7F
// are codes of their own as well as the glyphs the screen shows for them.
int lookup(char32_t ch) {
  if ((ch >= 0x01 && ch < 0x20) || ch == 0x7F) return static_cast<int>(ch);
  auto it = std::lower_bound(reverse.begin(), reverse.end(), ch,
                             [](const Reverse& r, char32_t c) { return r.ch < c; });
  if (it != reverse.end() && it->ch == ch) return it->code;
  for (const auto& a : alternatives)
    if (a.ch == ch) return a.code;
  return -1;
}

}  // namespace

char cp437ascii(uint8_t code) {
  if (code < 0x20) return asciilow[code];
  if (code >= 0x7F) return asciihigh[code - 0x7F];
  return static_cast<char>(code);
}

char32_t cp437glyph(uint8_t code) { return glyphs[code]; }

uint8_t cp437code(char32_t ch) {
  int c = lookup(ch);
  return c < 0 ? '?' : static_cast<uint8_t>(c);
}

int cp437has(char32_t ch) { return lookup(ch) >= 0 ? 1 : 0; }

std::string cp437utf8(const char* text, int len) {
  std::string out;
  for (int i = 0; (len < 0 || i < len) && text[i]; i++) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(termtext::utf8encode(glyphs[static_cast<uint8_t>(text[i])], bytes)));
  }
  return out;
}

void cp437utf8text(std::string& out, const char* bytes, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (bytes[i] == '\n') {
      out += '\n';
      continue;
    }
    char utf8[4];
    out.append(utf8, static_cast<size_t>(termtext::utf8encode(glyphs[static_cast<uint8_t>(bytes[i])], utf8)));
  }
}

int utf8cp437(const char* utf8, char* out, int size) {
  if (size <= 0) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  int n = 0, left = 0;
  while (s[left]) left++;
  int k = 0;
  while (n < left && k < size - 1) {
    char32_t ch = 0;
    int used = termtext::utf8decode(s + n, left - n, &ch);
    if (used <= 0) {
      out[k++] = '?';
      n++;
      continue;
    }
    out[k++] = static_cast<char>(cp437code(ch));
    n += used;
  }
  out[k] = 0;
  return k;
}
