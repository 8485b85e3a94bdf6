// The headless display: the cell buffer without a terminal. Keys come from
// queued values, queued bytes and then standard input; the lasting rows are
// printed as plain UTF-8 text at the end.
#include "platform/headless.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyseq.h"
#include "platform/lasting.h"
#include "platform/pckeys.h"
#include "platform/pc.h"
#include "termtext/utf8.h"

namespace platform {

namespace {

constexpr int escwait = 50;  // milliseconds to wait for the rest of a sequence

std::deque<int> keyqueue;
std::string input;  // undecoded bytes, queued or read from the input fd
int inputfd = 0;
bool inputeof = false;
int bellcount = 0;
void (*pending)() = nullptr;  // beforeshowing

// Runs the held-back drawing, if any.
void drawpending() {
  if (pending) pending();
}

// Reads more input bytes, waiting at most timeoutms (-1: until there are some).
// Returns false on timeout or at the end of input.
bool fill(int timeoutms) {
  if (inputeof || inputfd < 0) {
    inputeof = true;
    return false;
  }
  pollfd p = {inputfd, POLLIN, 0};
  int r;
  // A signal does not end a wait for a key; it does end a short wait.
  while ((r = poll(&p, 1, timeoutms)) < 0 && errno == EINTR && timeoutms < 0) {}
  if (r == 0 || (r < 0 && errno == EINTR)) return false;  // timed out, or interrupted
  char buf[256];
  ssize_t n;
  while ((n = read(inputfd, buf, sizeof buf)) < 0 && errno == EINTR) {}
  if (n < 0 && errno == EAGAIN) return false;
  if (n <= 0) {
    inputeof = true;
    return false;
  }
  input.append(buf, static_cast<size_t>(n));
  return true;
}

// Decodes a key starting with ESC; returns seqignore for a dropped sequence.
int escapekey() {
  for (;;) {
    int used = 0;
    auto* s = reinterpret_cast<const unsigned char*>(input.data());
    int k = decodeseq(s + 1, static_cast<int>(input.size()) - 1, &used);
    if (k == seqmore && fill(escwait)) continue;
    if (k == seqmore || k == seqnone) {
      input.erase(0, 1);
      return pckey::esc;
    }
    input.erase(0, 1 + static_cast<size_t>(used));
    return k;
  }
}

// Decodes a key starting with a byte of 0x80 or more: UTF-8 when it is valid,
// otherwise the byte itself taken as a CP437 code.
int highkey() {
  for (;;) {
    char32_t ch = 0;
    auto* s = reinterpret_cast<const unsigned char*>(input.data());
    int used = termtext::utf8decode(s, static_cast<int>(input.size()), &ch);
    if (used == 0 && fill(escwait)) continue;
    if (used <= 0) {
      int raw = s[0];
      input.erase(0, 1);
      return raw;
    }
    input.erase(0, static_cast<size_t>(used));
    return cp437code(ch);
  }
}

// The next key from the input bytes, or 0 when the byte gives no key.
int bytekey() {
  auto b = static_cast<unsigned char>(input[0]);
  if (b == 27) return escapekey();
  if (b >= 0x80) return highkey();
  input.erase(0, 1);
  if (b == '\r') {
    // CR LF typed as one Enter.
    if (!input.empty() && input[0] == '\n') input.erase(0, 1);
    return pckey::enter;
  }
  if (b == '\n') return pckey::enter;
  if (b == 127) return pckey::backspace;
  return b;  // 0 (NUL) gives no key
}

class Headless : public Display {
 public:
  // Nothing is drawn; what is held back reaches the cells.
  void show() override { drawpending(); }

  // Queued keys first, then queued and read bytes; ESC at the end of input.
  int key() override {
    for (;;) {
      if (!keyqueue.empty()) {
        int k = keyqueue.front();
        keyqueue.pop_front();
        return k;
      }
      if (input.empty() && !fill(-1)) return pckey::esc;
      int k = bytekey();
      if (k > 0) return k;
    }
  }

  // Counts the tone.
  void beep() override { bellcount++; }

  // The cursor is not shown.
  void shape(int) override {}

  // Headless counts as a colour display.
  int mode() override { return 3; }

  // Prints the lasting rows as plain text.
  void end(int fd) override {
    drawpending();
    if (fd > 0) writelasting(fd, cells());
  }
};

Headless headlessinstance;

}  // namespace

Display* headlessdisplay() { return &headlessinstance; }

void queuekey(int key) { keyqueue.push_back(key); }

void queuebytes(const std::string& bytes) { input += bytes; }

void headlessinput(int fd) {
  inputfd = fd;
  inputeof = false;
}

void headlessreset() {
  keyqueue.clear();
  input.clear();
  bellcount = 0;
}

int bells() { return bellcount; }

void beforeshowing(void (*draw)()) { pending = draw; }

std::string rowtext(int row) {
  drawpending();
  return plainrow(cells(), row);
}

std::string lastingtext() {
  drawpending();
  return plainlasting(cells());
}

int inputended() { return inputeof ? 1 : 0; }

}  // namespace platform
