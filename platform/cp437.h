#pragma once
// Code page 437: the character set of every screen cell, report and record
// text. The screen shows each code as a Unicode character; typed text and
// command-line arguments come back to CP437 through the reverse mapping.
#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode character shown for a CP437 code (0x00 shows as a blank).
char32_t cp437glyph(uint8_t code);

// The nearest printable ASCII character of a CP437 code, for a locale that
// cannot show its glyph: letters without their accents, lines as - | +, the
// full block '#' and the left half block '+' (a report's bar stays readable).
char cp437ascii(uint8_t code);

// The CP437 code of a Unicode character, or '?' when it has none. Accepts the
// usual alternatives (U+25C6 for 0x04, U+03B2 for 0xE1, U+03BC for 0xE6 ...),
// and the control characters U+0001 to U+001F and U+007F as their own codes
// (a tab in an argument stays a tab).
uint8_t cp437code(char32_t ch);

// 1 when the Unicode character has a CP437 code, else 0.
int cp437has(char32_t ch);

// The UTF-8 form of a zero-terminated CP437 text of at most len bytes.
std::string cp437utf8(const char* text, int len = -1);

// Appends the UTF-8 form of n bytes of a report in the code page: every byte
// but the line feed (0x00 included) turned into its glyph, line feeds kept.
void cp437utf8text(std::string& out, const char* bytes, size_t n);

// Converts UTF-8 text to CP437 into a buffer of size bytes (terminator
// included); malformed bytes and characters without a code become '?'.
// Returns the number of bytes stored before the terminator. out may be utf8
// itself (the CP437 form is never longer).
int utf8cp437(const char* utf8, char* out, int size);
