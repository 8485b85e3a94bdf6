// Every CP437 code as a real terminal (tmux) shows it: in a UTF-8 locale the
// Unicode character of the code page table, in the C locale the VT100
// line-drawing set for frames and blocks and plain ASCII for the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/tmux.h"

namespace {

using testcommon::TempDir;
using testcommon::Tmux;

const std::string keyecho = RODAZIR_BIN_DIR "/platform_keyecho";

// The code page as the screen shows it (row = high nibble), written from the
// code page chart: 0x00 as a blank, 0x01-0x1F and 0x7F as the PC's glyphs,
// 0xFF as a no-break space.
constexpr char32_t codepage[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The UTF-8 bytes of a code point.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Splits a capture into its lines.
std::vector<std::string> lines(const std::string& cap) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t nl; (nl = cap.find('\n', pos)) != std::string::npos; pos = nl + 1)
    out.push_back(cap.substr(pos, nl - pos));
  out.push_back(cap.substr(pos));
  return out;
}

// Starts the grid in a locale and returns its 16 rows as captured.
std::vector<std::string> grid(Tmux& t, const TempDir& dir, const std::vector<std::string>& env,
                              bool escapes) {
  EXPECT_TRUE(t.start(keyecho + " allglyphs", dir.path(), env));
  EXPECT_TRUE(t.waitfor("READY")) << t.capture();
  // The grid is drawn before READY is shown: all of it is there now.
  std::vector<std::string> all = lines(t.capture(escapes));
  t.type("x");
  EXPECT_EQ(t.waitexit(), 0);
  if (all.size() < 18) return {};
  return std::vector<std::string>(all.begin() + 2, all.begin() + 18);
}

TEST(GlyphTable, EveryCodeShowsItsUnicodeCharacterInAUtf8Locale) {
  TempDir dir;
  Tmux t;
  std::vector<std::string> rows = grid(t, dir, {"LC_ALL=C.UTF-8", "-LANG"}, false);
  ASSERT_EQ(rows.size(), 16u);
  for (int r = 0; r < 16; r++) {
    std::string want = "    ";
    for (int c = 0; c < 16; c++) want += utf8(codepage[r * 16 + c]) + (c < 15 ? " " : "");
    // capture-pane drops trailing blanks (0xFF is a no-break space, kept).
    while (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(rows[r], want) << "row " << std::hex << r * 16;
  }
}

// Which neighbours a line glyph joins: up, down, left, right.
struct Joins {
  uint8_t code;
  bool up, down, left, right;
};

// The frame glyphs of the code page (single and double lines alike).
constexpr Joins frames[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 1, 0}, {0xB6, 1, 1, 1, 0}, {0xB7, 0, 1, 1, 0},
    {0xB8, 0, 1, 1, 0}, {0xB9, 1, 1, 1, 0}, {0xBA, 1, 1, 0, 0}, {0xBB, 0, 1, 1, 0}, {0xBC, 1, 0, 1, 0},
    {0xBD, 1, 0, 1, 0}, {0xBE, 1, 0, 1, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 1},
    {0xC7, 1, 1, 0, 1}, {0xC8, 1, 0, 0, 1}, {0xC9, 0, 1, 0, 1}, {0xCA, 1, 0, 1, 1}, {0xCB, 0, 1, 1, 1},
    {0xCC, 1, 1, 0, 1}, {0xCD, 0, 0, 1, 1}, {0xCE, 1, 1, 1, 1}, {0xCF, 1, 0, 1, 1}, {0xD0, 1, 0, 1, 1},
    {0xD1, 0, 1, 1, 1}, {0xD2, 0, 1, 1, 1}, {0xD3, 1, 0, 0, 1}, {0xD4, 1, 0, 0, 1}, {0xD5, 0, 1, 0, 1},
    {0xD6, 0, 1, 0, 1}, {0xD7, 1, 1, 1, 1}, {0xD8, 1, 1, 1, 1}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// The VT100 line-drawing letter with the same joins.
char vt100letter(const Joins& j) {
  struct Letter {
    bool up, down, left, right;
    char letter;
  };
  constexpr Letter letters[] = {
      {1, 1, 0, 0, 'x'}, {0, 0, 1, 1, 'q'}, {0, 1, 0, 1, 'l'}, {0, 1, 1, 0, 'k'},
      {1, 0, 0, 1, 'm'}, {1, 0, 1, 0, 'j'}, {1, 1, 0, 1, 't'}, {1, 1, 1, 0, 'u'},
      {1, 0, 1, 1, 'v'}, {0, 1, 1, 1, 'w'}, {1, 1, 1, 1, 'n'},
  };
  for (const auto& l : letters)
    if (l.up == j.up && l.down == j.down && l.left == j.left && l.right == j.right) return l.letter;
  return 0;
}

// Other codes the VT100 set holds a glyph for.
constexpr std::pair<uint8_t, char> vt100others[] = {
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},  // shades: checkerboard
    {0xDB, '0'},                            // full block
    {0xDC, '0'}, {0xDE, '0'}, {0xDF, '0'},  // half blocks: the nearest, a full block
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xE3, '{'}, {0x9C, '}'},  // ° ± ≥ ≤ π £
    {0x04, '`'}, {0x07, '~'},                                                      // ◆ •
    {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},                            // ↑ ↓ → ←
};

// Accented letters and their base letters.
constexpr std::pair<uint8_t, char> baseletters[] = {
    {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'},
    {0x87, 'c'}, {0x88, 'e'}, {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'},
    {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'}, {0x93, 'o'}, {0x94, 'o'}, {0x95, 'o'}, {0x96, 'u'},
    {0x97, 'u'}, {0x98, 'y'}, {0x99, 'O'}, {0x9A, 'U'}, {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'},
    {0xA3, 'u'}, {0xA4, 'n'}, {0xA5, 'N'},
};

// Codes drawn as a fixed ASCII character though the VT100 set has a near
// glyph: the left half block, the half of a report's bar, must not look like
// the full block beside it.
constexpr std::pair<uint8_t, char> asciionly[] = {{0xDD, '+'}};

// The cells of one captured row with escapes: each cell's text and whether it
// was drawn in the line-drawing set (between SO and SI).
struct Cell {
  char ch = 0;
  bool linedrawing = false;
};

std::vector<Cell> cells(const std::string& row) {
  std::vector<Cell> out;
  bool so = false;
  for (size_t i = 0; i < row.size(); i++) {
    char c = row[i];
    if (c == 0x0E) { so = true; continue; }
    if (c == 0x0F) { so = false; continue; }
    if (c == 0x1B) {  // skip a CSI sequence
      for (i += 2; i < row.size() && !(row[i] >= 0x40 && row[i] <= 0x7E); i++) {}
      continue;
    }
    out.push_back({c, so});
  }
  return out;
}

TEST(GlyphTable, OtherLocalesDrawFramesFromTheLineSetAndTheRestAsAscii) {
  TempDir dir;
  Tmux t;
  std::vector<std::string> rows = grid(t, dir, {"LC_ALL=C", "-LANG"}, true);
  ASSERT_EQ(rows.size(), 16u);
  char want[256] = {};
  bool line[256] = {};
  for (const auto& j : frames) want[j.code] = vt100letter(j), line[j.code] = true;
  for (const auto& [code, letter] : vt100others) want[code] = letter, line[code] = true;
  for (const auto& [code, letter] : baseletters) want[code] = letter;
  for (const auto& [code, letter] : asciionly) want[code] = letter;
  for (int c = 0x21; c < 0x7F; c++) want[c] = static_cast<char>(c);
  for (int r = 0; r < 16; r++) {
    std::vector<Cell> row = cells(rows[r]);
    for (int c = 0; c < 16; c++) {
      int code = r * 16 + c;
      size_t at = 4 + 2 * static_cast<size_t>(c);
      Cell got = at < row.size() ? row[at] : Cell{' ', false};
      if (want[code]) {
        EXPECT_EQ(got.ch, want[code]) << "code 0x" << std::hex << code;
        EXPECT_EQ(got.linedrawing, line[code]) << "code 0x" << std::hex << code;
      } else {
        // No fixed fallback: one printable ASCII character, never a control.
        EXPECT_TRUE(got.ch >= 0x20 && got.ch < 0x7F) << "code 0x" << std::hex << code;
        EXPECT_FALSE(got.linedrawing) << "code 0x" << std::hex << code;
      }
    }
  }
}

}  // namespace
