// Keys from the terminal: ncursesw's keypad decoding, then the common escape
// sequences whatever TERM says, mapped to PC key values.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <curses.h>

#include <cwchar>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyseq.h"
#include "platform/pckeys.h"
#include "platform/term.h"
#include "termtext/utf8.h"

namespace platform {

namespace {

constexpr int escwait = 50;  // milliseconds for the rest of an escape sequence
constexpr int maxerrors = 100;  // failed reads in a row: the terminal is gone
constexpr int resizewait = 250;  // milliseconds at most before a resize is told

struct CursesKey {
  int curses;
  int pc;
};

// ncurses key codes and their PC key values.
constexpr CursesKey curseskeys[] = {
    {KEY_UP, pckey::up},       {KEY_DOWN, pckey::down},     {KEY_LEFT, pckey::left},
    {KEY_RIGHT, pckey::right}, {KEY_HOME, pckey::home},     {KEY_END, pckey::end},
    {KEY_PPAGE, pckey::pgup},  {KEY_NPAGE, pckey::pgdn},    {KEY_IC, pckey::ins},
    {KEY_DC, pckey::del},      {KEY_BTAB, pckey::shifttab}, {KEY_BACKSPACE, pckey::backspace},
    {KEY_ENTER, pckey::enter}, {KEY_A1, pckey::home},       {KEY_A3, pckey::pgup},
    {KEY_B2, pckey::center},   {KEY_C1, pckey::end},        {KEY_C3, pckey::pgdn},
    {KEY_BEG, pckey::center},  {KEY_SELECT, pckey::end},    {KEY_FIND, pckey::home},
    {KEY_F(1), pckey::f1},     {KEY_F(2), pckey::f2},       {KEY_F(3), pckey::f3},
    {KEY_F(4), pckey::f4},     {KEY_F(5), pckey::f5},       {KEY_F(6), pckey::f6},
    {KEY_F(7), pckey::f7},     {KEY_F(8), pckey::f8},       {KEY_F(9), pckey::f9},
    {KEY_F(10), pckey::f10},   {KEY_F(11), pckey::f11},     {KEY_F(12), pckey::f12},
};

// The PC value of an ncurses key code, or 0.
int pcofcurses(int code) {
  for (const auto& k : curseskeys)
    if (k.curses == code) return k.pc;
  return 0;
}

Encoding encoding = Encoding::utf8;

// Reads one key or character as get_wch does. Outside UTF-8 locales ncursesw
// cannot tell characters from bytes, so bytes are read and decoded here.
int readone(wint_t* wc) {
  if (encoding == Encoding::utf8) return get_wch(wc);
  int c = getch();
  if (c == ERR) return ERR;
  *wc = static_cast<wint_t>(c);
  return c >= KEY_MIN ? KEY_CODE_YES : OK;
}

// Puts a character back to be read again.
void pushback(wint_t wc) {
  if (encoding == Encoding::utf8) unget_wch(static_cast<wchar_t>(wc));
  else ungetch(static_cast<int>(wc));
}

// Reads one more character within ms milliseconds; false when none came.
bool nextchar(int ms, wint_t* wc) {
  timeout(ms);
  int r = readone(wc);
  timeout(-1);
  if (r == KEY_CODE_YES) ungetch(static_cast<int>(*wc));  // a key: leave it for later
  return r == OK;
}

// The character of a byte of 0x80 or more read outside a UTF-8 locale: the
// rest of a UTF-8 sequence in the C locale, the locale's own character else.
wint_t widen(wint_t byte) {
  unsigned char bytes[4] = {static_cast<unsigned char>(byte)};
  if (encoding == Encoding::other) {
    char b = static_cast<char>(byte);
    wchar_t w;
    mbstate_t st{};
    return mbrtowc(&w, &b, 1, &st) == 1 ? static_cast<wint_t>(w) : L'?';
  }
  for (int n = 1; n <= 4; n++) {
    char32_t ch;
    int used = termtext::utf8decode(bytes, n, &ch);
    if (used > 0) return static_cast<wint_t>(ch);
    wint_t more;
    if (used < 0 || n == 4 || !nextchar(escwait, &more)) return L'?';
    bytes[n] = static_cast<unsigned char>(more);
  }
  return L'?';
}

// The PC value of a typed character.
int pcofchar(wint_t wc) {
  if (wc == 127 || wc == 8) return pckey::backspace;
  if (wc == '\r' || wc == '\n') return pckey::enter;
  if (wc < 0x80) return static_cast<int>(wc);
  if (encoding != Encoding::utf8 && wc < 0x100) wc = widen(wc);
  return cp437code(static_cast<char32_t>(wc));
}

// After an ESC: a sequence ncurses did not know, or ESC alone. Characters
// that turn out not to belong to a sequence go back to be read again.
int escapekey() {
  unsigned char seq[16];
  int n = 0;
  for (;;) {
    int used = 0;
    int k = decodeseq(seq, n, &used);
    wint_t wc;
    if (k == seqmore && n < static_cast<int>(sizeof seq) && nextchar(n ? escwait : 0, &wc)) {
      if (wc >= 0x80) {
        pushback(wc);
        k = seqnone;
      } else {
        seq[n++] = static_cast<unsigned char>(wc);
        continue;
      }
    }
    if (k == seqmore || k == seqnone) {
      for (int i = n - 1; i >= 0; i--) pushback(seq[i]);
      return pckey::esc;
    }
    return k;
  }
}

// 1 when a blocking read that failed met the end of the terminal: it has hung
// up (a closed terminal window, a killed tmux session) or has an error. An end
// of input without either reads as failed reads in a row (maxerrors).
int terminalgone() {
  pollfd p = {0, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The terminal is gone: the program ends as on a hang-up, with what is left
// of the terminal restored and status 129.
[[noreturn]] void hangup() {
  restoreterminal();
  releasestderr();
  _exit(128 + SIGHUP);
}

// Reads one key or character, waiting as long as it takes. ncurses tells of a
// resize (KEY_RESIZE) when a read starts or is interrupted; a resize signal
// that lands just before its wait begins would only be told at the next key.
// So the wait is cut into short reads: each one that times out with nothing
// typed starts another, and the resize is told within resizewait. ERR only
// for a read that failed: one that found input or an end it could not read.
int waitone(wint_t* wc) {
  for (;;) {
    timeout(resizewait);
    int r = readone(wc);
    timeout(-1);
    if (r != ERR) return r;
    pollfd p = {0, POLLIN, 0};
    int n = poll(&p, 1, 0);
    if (n > 0 || (n < 0 && errno != EINTR)) return ERR;
  }
}

}  // namespace

int termkey(void (*resized)()) {
  encoding = localeencoding();
  int errors = 0;
  for (;;) {
    wint_t wc;
    int r = waitone(&wc);
    if (r == ERR) {
      if (terminalgone() || ++errors >= maxerrors) hangup();
      continue;
    }
    errors = 0;
    if (r == KEY_CODE_YES && static_cast<int>(wc) == KEY_RESIZE) {
      resized();
      continue;
    }
    int k = r == KEY_CODE_YES ? pcofcurses(static_cast<int>(wc))
            : wc == 27        ? escapekey()
                              : pcofchar(wc);
    if (k > 0) return k;
  }
}

}  // namespace platform
