// The terminal's restore path, written once as an ordered list and used by the
// normal end, the fatal path (through exit) and the signal handlers alike;
// plus holding standard error while the screen is up.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <curses.h>
#include <term.h>

#include "platform/lasting.h"
#include "platform/term.h"

namespace platform {

namespace {

// The steps of the restore, in the order they run.
enum Step { modes, scrollregion, attributes, keypadoff, cursorstyle, cursorvisible, altscreen, steps };

constexpr int seqsize = 128;
// The bytes each step writes (modes: none), padding already applied: the
// restore runs in signal handlers, where tputs cannot be called.
char sequences[steps][seqsize];
size_t seqlength[steps];
termios savedmodes;
bool havemodes = false;
int termfd = 1;
volatile sig_atomic_t restored = 0;

int heldfd = -1;    // where standard error goes while the screen is up
int realstderr = -1;  // the original standard error
volatile sig_atomic_t released = 0;

constexpr int endsignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crashsignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction oldcrash[sizeof crashsignals / sizeof crashsignals[0]];

// Where tputs writes for padinto(): a fixed buffer, as set-up may run out of
// memory.
char* padat = nullptr;
size_t padleft = 0, padlength = 0;
bool padfull = false;

// tputs's output function: one byte into the buffer.
int topadbuffer(int c) {
  if (padlength < padleft) padat[padlength++] = static_cast<char>(c);
  else padfull = true;
  return c;
}

// The padded bytes of a terminfo string into out (size bytes); their length,
// 0 for a missing string or one that does not fit.
size_t padinto(const char* seq, char* out, size_t size) {
  if (!seq || seq == reinterpret_cast<const char*>(-1)) return 0;
  padat = out;
  padleft = size;
  padlength = 0;
  padfull = false;
  tputs(seq, 1, topadbuffer);
  return padfull ? 0 : padlength;
}

// Stores the padded bytes of a terminfo string (or nothing when the terminal
// lacks it) for a step.
void keep(Step s, const char* seq) { seqlength[s] = padinto(seq, sequences[s], seqsize); }

// The cursor-style reset: the terminal's own shape back.
const char* styleresetseq() {
  const char* term = termtype();
  if (term && strncmp(term, "linux", 5) == 0) return "\033[?0c";  // Linux console: default cursor
  char ss[] = "Ss";
  const char* set = tigetstr(ss);
  if (set && set != reinterpret_cast<const char*>(-1)) return "\033[0 q";  // DECSCUSR 0: default
  return nullptr;
}

// Ends the program on one of the ending signals: restore, then 128 + signal.
void onendsignal(int sig) {
  restoreterminal();
  releasestderr();
  _exit(128 + sig);
}

// A crash: restore what can be restored, then let the old action run.
void oncrash(int sig) {
  restoreterminal();
  releasestderr();
  for (size_t i = 0; i < sizeof crashsignals / sizeof crashsignals[0]; i++)
    if (crashsignals[i] == sig) sigaction(sig, &oldcrash[i], nullptr);
  raise(sig);
}

}  // namespace

// The bytes tputs writes for a terminfo string: padding honoured (as pad
// characters or a pause, as the terminal's entry and speed ask), its "$<n>"
// marks never passed on as text.
std::string padded(const char* seq) {
  char buf[256];
  return std::string(buf, padinto(seq, buf, sizeof buf));
}

// Takes the terminal settings before the display changes them.
void savemodes(int fd) {
  termfd = fd;
  havemodes = tcgetattr(fd, &savedmodes) == 0;
}

// Records the undo sequences from terminfo.
void saverestore(int fd) {
  termfd = fd;
  keep(modes, nullptr);
  keep(scrollregion, change_scroll_region ? tiparm(change_scroll_region, 0, LINES - 1) : nullptr);
  keep(attributes, exit_attribute_mode);
  keep(keypadoff, keypad_local);
  keep(cursorstyle, styleresetseq());
  keep(cursorvisible, cursor_normal);
  keep(altscreen, exit_ca_mode);
}

// Runs the restore list once.
void restoreterminal() {
  if (restored) return;
  restored = 1;
  for (int s = 0; s < steps; s++) {
    if (s == modes && havemodes) tcsetattr(termfd, TCSADRAIN, &savedmodes);
    writeall(termfd, sequences[s], seqlength[s]);
  }
}

// Sends fd 2 into an anonymous file.
void holdstderr() {
  heldfd = memfd_create("rodazir-stderr", MFD_CLOEXEC);
  if (heldfd < 0) return;
  realstderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (realstderr < 0 || dup2(heldfd, 2) < 0) {
    close(heldfd);
    heldfd = -1;
  }
}

// Puts fd 2 back and copies out what was held.
void releasestderr() {
  if (heldfd < 0 || released) return;
  released = 1;
  dup2(realstderr, 2);
  char buf[4096];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(heldfd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    writeall(2, buf, static_cast<size_t>(n));
    at += n;
  }
}

// The real standard error, also while fd 2 is held.
int errorfd() { return heldfd >= 0 && !released ? realstderr : 2; }

// Handlers for the ending signals and the crashes.
void catchsignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  for (int sig : endsignals) sigaddset(&sa.sa_mask, sig);
  sa.sa_handler = onendsignal;
  for (int sig : endsignals) sigaction(sig, &sa, nullptr);
  sa.sa_handler = oncrash;
  for (size_t i = 0; i < sizeof crashsignals / sizeof crashsignals[0]; i++)
    sigaction(crashsignals[i], &sa, &oldcrash[i]);
}

}  // namespace platform
