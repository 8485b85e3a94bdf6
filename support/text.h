#pragma once
// Formatting into rotating buffers and bounded helpers for zero-terminated
// 8-bit text. Sizes are full buffer sizes, terminator included.
#include <cstdint>

// Formats into the next of four 120-byte slots and returns it; a result of
// 120 characters or more is fatal.
char* spr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The ASCII case of one character or key code: a-z and A-Z change, every
// other value (the CP437 letters above 127, key codes above 255) stays. The
// one case rule of every layer from support up; the record manager's key
// collation keeps its own (recmgr/collate.cpp).
constexpr int asciiupper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr int asciilower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr char asciiupper(char c) { return static_cast<char>(asciiupper(static_cast<int>(c))); }
constexpr char asciilower(char c) { return static_cast<char>(asciilower(static_cast<int>(c))); }

// 1 when a and b are equal ignoring the case of A-Z.
int samestr(const char* a, const char* b);

// 1 when text begins with prefix ignoring the case of A-Z (prefix first).
int isprefix(const char* prefix, const char* text);

// First character of text that is not a space (code 32).
const char* skipblanks(const char* text);

// Copies at most size-1 characters and terminates; returns dest.
char* copyz(char* dest, const char* src, uint16_t size);

// As copyz, then zero-fills dest up to size bytes; returns dest.
char* copypad(char* dest, const char* src, uint16_t size);

// Appends src behind dest's text with copypad into the rest of size; returns dest.
char* appendpad(char* dest, const char* src, uint16_t size);

// Length without trailing white space and end-of-file marks (26).
uint16_t trimlen(const char* text);

// Cuts text at trimlen; returns text.
char* trimend(char* text);

// Cuts text at trimlen; returns how many characters were cut.
uint16_t trimcount(char* text);

// Appends spaces until text is size-1 characters long.
void padblank(char* text, uint16_t size);

// Start of the last run of non-white characters (the text itself when there
// is no white space before that run).
const char* lastword(const char* text);
char* lastword(char* text);
