// DOS text-mode streams through fopencookie: CR LF on disk, LF in the program.
#include "platform/textstream.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

constexpr char ctrlz = 0x1A;  // DOS end-of-file mark

// Stream buffer of a writing stream: a report reaches its file in few large
// writes, each converted to CR LF in one piece.
constexpr size_t writebuf = 64 * 1024;

struct Cookie {
  int fd;
  bool text;
  pid_t child;
  bool pendingcr = false;  // a CR read at the end of a chunk, not yet given out
  bool eof = false;        // Ctrl-Z or end of file seen
  bool regular = false;    // a regular file: writes cannot raise SIGPIPE
  bool filter = false;     // standard output: a reader gone ends the program
  Cookie* next = nullptr;  // the next open stream
  char* out = nullptr;     // text mode: the bytes of one write, CR LF stored
  size_t outsize = 0;
  char* buf = nullptr;     // the stream buffer of a writing stream
  FILE* file = nullptr;    // the stream itself (streambuffer)
};

// The streams still open: owned here until closed, also when the program
// ends through exit with a stream open (the fatal path).
Cookie* openstreams = nullptr;

// Writes all bytes of a regular file.
bool writefile(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Ends the program as SIGPIPE ends a filter whose reader has gone: no
// message, status 128 + SIGPIPE.
[[noreturn]] void readergone() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipeset;
  sigemptyset(&pipeset);
  sigaddset(&pipeset, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &pipeset, nullptr);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);
}

// Writes all bytes; SIGPIPE is held back so that a reader that quit gives
// an error instead of ending the program (standard output's reader gone ends
// it, as it ends any filter).
bool writepipe(int fd, const char* p, size_t n, bool filter) {
  sigset_t pipeset, old;
  sigemptyset(&pipeset);
  sigaddset(&pipeset, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeset, &old);
  bool ok = true;
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) { ok = false; break; }
    p += w;
    n -= static_cast<size_t>(w);
  }
  if (!ok && errno == EPIPE) {
    // Take the SIGPIPE this write raised before unblocking.
    timespec zero = {0, 0};
    int saved = errno;
    sigtimedwait(&pipeset, nullptr, &zero);
    errno = saved;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!ok && errno == EPIPE && filter) readergone();
  return ok;
}

// Writes all bytes to the cookie's file (regular file or pipe).
bool writefd(const Cookie* k, const char* p, size_t n) {
  return k->regular ? writefile(k->fd, p, n) : writepipe(k->fd, p, n, k->filter);
}

// Room for n converted bytes in the cookie's conversion buffer; false when
// the heap has none (the fatal path may write with the heap exhausted).
bool outroom(Cookie* k, size_t n) {
  if (k->outsize >= n) return true;
  char* grown = static_cast<char*>(std::realloc(k->out, n));
  if (!grown) return false;
  k->out = grown;
  k->outsize = n;
  return true;
}

// Stream write: LF becomes CR LF in text mode, converted into the cookie's
// buffer and written with one write (piece by piece when there is no room).
// A failure answers 0, never a negative count: stdio takes the result as a
// size and would step past the caller's data on a write it makes directly
// from it.
ssize_t cookiewrite(void* c, const char* buf, size_t size) {
  auto* k = static_cast<Cookie*>(c);
  if (!k->text) return writefd(k, buf, size) ? static_cast<ssize_t>(size) : 0;
  if (!outroom(k, 2 * size)) {
    size_t start = 0;
    for (size_t i = 0; i < size; i++) {
      if (buf[i] != '\n') continue;
      if (!writefd(k, buf + start, i - start) || !writefd(k, "\r\n", 2)) return 0;
      start = i + 1;
    }
    return writefd(k, buf + start, size - start) ? static_cast<ssize_t>(size) : 0;
  }
  // Line by line: each line copied in one piece, then CR LF for its LF.
  char* o = k->out;
  const char* p = buf;
  const char* end = buf + size;
  while (const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) {
    std::memcpy(o, p, static_cast<size_t>(lf - p));
    o += lf - p;
    *o++ = '\r';
    *o++ = '\n';
    p = lf + 1;
  }
  std::memcpy(o, p, static_cast<size_t>(end - p));
  o += end - p;
  if (!writefd(k, k->out, static_cast<size_t>(o - k->out))) return 0;
  return static_cast<ssize_t>(size);
}

// Converts raw bytes into out (CR LF -> LF, Ctrl-Z ends); returns bytes stored.
size_t convertin(Cookie* k, const char* raw, size_t n, char* out) {
  size_t o = 0;
  for (size_t i = 0; i < n && !k->eof; i++) {
    char b = raw[i];
    if (k->pendingcr && b != '\n') out[o++] = '\r';
    k->pendingcr = false;
    if (b == ctrlz) k->eof = true;
    else if (b == '\r') k->pendingcr = true;
    else out[o++] = b;
  }
  return o;
}

// Stream read: CR LF becomes LF in text mode; Ctrl-Z is the end.
ssize_t cookieread(void* c, char* buf, size_t size) {
  auto* k = static_cast<Cookie*>(c);
  for (;;) {
    if (k->eof) return 0;
    char raw[4096];
    size_t want = size < sizeof raw ? size : sizeof raw;
    ssize_t n = read(k->fd, k->text ? raw : buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (!k->text) return n;
    if (n == 0) {
      k->eof = true;
      if (!k->pendingcr) return 0;
      k->pendingcr = false;
      buf[0] = '\r';
      return 1;
    }
    size_t o = convertin(k, raw, static_cast<size_t>(n), buf);
    if (o > 0) return static_cast<ssize_t>(o);
  }
}

// Stream close: closes the fd and waits for the child process when there is one.
int cookieclose(void* c) {
  auto* k = static_cast<Cookie*>(c);
  Cookie** p = &openstreams;
  while (*p && *p != k) p = &(*p)->next;
  if (*p) *p = k->next;
  int rc = close(k->fd);
  if (k->child > 0) {
    int status = 0;
    pid_t w;
    while ((w = waitpid(k->child, &status, 0)) < 0 && errno == EINTR) {}
    if (w < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = -1;
  }
  std::free(k->out);
  std::free(k->buf);
  delete k;
  return rc;
}

// The stream of fdstream and outputstream.
FILE* makestream(int fd, const char* mode, bool text, pid_t child, bool filter) {
  auto* k = new Cookie{};
  k->filter = filter;
  k->fd = fd;
  k->text = text;
  k->child = child;
  k->next = openstreams;
  openstreams = k;
  struct stat sb;
  k->regular = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
  // No seek: nothing positions these streams (reports and the log are written
  // from start to end, the option file read once).
  cookie_io_functions_t io = {cookieread, cookiewrite, nullptr, cookieclose};
  FILE* f = fopencookie(k, mode, io);
  if (!f) {
    int saved = errno;
    cookieclose(k);
    errno = saved;
    return nullptr;
  }
  // stdio takes the size only with a buffer given; without one from the heap
  // the stream keeps stdio's own.
  if (mode[0] != 'r' && (k->buf = static_cast<char*>(std::malloc(writebuf))) &&
      setvbuf(f, k->buf, _IOFBF, writebuf) != 0) {
    std::free(k->buf);
    k->buf = nullptr;
  }
  k->file = f;
  return f;
}

}  // namespace

const char* streambuffer(FILE* stream) {
  for (const Cookie* k = openstreams; k; k = k->next)
    if (k->file == stream) return k->buf;
  return nullptr;
}

FILE* fdstream(int fd, const char* mode, bool text, pid_t child) {
  return makestream(fd, mode, text, child, false);
}

FILE* outputstream(int fd, bool text) { return makestream(fd, "w", text, 0, true); }

}  // namespace platform
