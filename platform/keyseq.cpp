// Escape sequences of navigation and function keys, decoded by table.
#include "platform/keyseq.h"

#include <cstddef>

#include "platform/pckeys.h"

namespace platform {

namespace {

struct FinalKey {
  unsigned char final;
  int key;
};

struct TildeKey {
  int param;
  int key;
};

// CSI <params> final: cursor keys, Home/End, Shift+Tab (modifier params ignored).
constexpr FinalKey csifinals[] = {
    {'A', pckey::up},   {'B', pckey::down}, {'C', pckey::right},   {'D', pckey::left},
    {'H', pckey::home}, {'F', pckey::end},  {'Z', pckey::shifttab}, {'E', pckey::center},
    {'P', pckey::f1},   {'Q', pckey::f2},   {'R', pckey::f3},      {'S', pckey::f4},
};

// CSI n ~: the editing keypad (1 to 8, VT and rxvt forms) and F1..F12.
constexpr TildeKey csitildes[] = {
    {1, pckey::home}, {2, pckey::ins},   {3, pckey::del},   {4, pckey::end},
    {5, pckey::pgup}, {6, pckey::pgdn},  {7, pckey::home},  {8, pckey::end},
    {11, pckey::f1},  {12, pckey::f2},   {13, pckey::f3},   {14, pckey::f4},
    {15, pckey::f5},  {17, pckey::f6},   {18, pckey::f7},   {19, pckey::f8},
    {20, pckey::f9},  {21, pckey::f10},  {23, pckey::f11},  {24, pckey::f12},
};

// SS3 final: cursor keys, Home/End, F1..F4 and the application keypad.
constexpr FinalKey ss3finals[] = {
    {'A', pckey::up},    {'B', pckey::down},  {'C', pckey::right}, {'D', pckey::left},
    {'H', pckey::home},  {'F', pckey::end},   {'E', pckey::center}, {'P', pckey::f1},
    {'Q', pckey::f2},    {'R', pckey::f3},    {'S', pckey::f4},    {'M', pckey::enter},
    {'p', pckey::ins},   {'q', pckey::end},   {'r', pckey::down},  {'s', pckey::pgdn},
    {'t', pckey::left},  {'u', pckey::center}, {'v', pckey::right}, {'w', pckey::home},
    {'x', pckey::up},    {'y', pckey::pgup},  {'n', pckey::del},
};

// The key of a final byte in a table, or seqignore.
template <std::size_t N>
int findfinal(const FinalKey (&table)[N], unsigned char final) {
  for (const auto& e : table)
    if (e.final == final) return e.key;
  return seqignore;
}

// The key of a CSI n ~ parameter, or seqignore.
int findtilde(int param) {
  for (const auto& e : csitildes)
    if (e.param == param) return e.key;
  return seqignore;
}

// Decodes a control sequence; s points after "ESC [".
int decodecsi(const unsigned char* s, int n, int* used) {
  int param = 0, i = 0;
  bool first = true;  // only the first parameter counts (modifiers are ignored)
  for (; i < n && s[i] >= 0x30 && s[i] <= 0x3F; i++) {
    if (s[i] == ';') first = false;
    if (first && s[i] >= '0' && s[i] <= '9' && param < 1000) param = param * 10 + (s[i] - '0');
  }
  for (; i < n && s[i] >= 0x20 && s[i] <= 0x2F; i++) {}
  if (i == n) return seqmore;
  if (s[i] < 0x40 || s[i] > 0x7E) return seqnone;
  *used = i + 2;
  if (s[i] == '~') return findtilde(param);
  return findfinal(csifinals, s[i]);
}

}  // namespace

int decodeseq(const unsigned char* s, int n, int* used) {
  if (n == 0) return seqmore;
  if (s[0] == '[') return decodecsi(s + 1, n - 1, used);
  if (s[0] != 'O') return seqnone;
  if (n == 1) return seqmore;
  if (s[1] < 0x40 || s[1] > 0x7E) return seqnone;
  *used = 2;
  return findfinal(ss3finals, s[1]);
}

}  // namespace platform
