// The report destination: formatted report lines to the console and the
// chosen stream, the paging prompt, and the date and time line.
#include "app/reportout.h"

#include <cstdarg>
#include <cstring>
#include <stdio_ext.h>
#include <vector>

#include <unistd.h>

#include <cerrno>

#include "platform/dosfile.h"
#include "platform/printer.h"
#include "platform/textstream.h"
#include "safefile/safefile.h"
#include "screen/console.h"
#include "support/datetime.h"
#include "support/fatal.h"
#include "support/keyboard.h"

ReportOut rout = {0, 0, -1, nullptr, "", ""};

namespace {

constexpr int linebuf = 1024;   // the usual formatted line
constexpr int echochunk = 8000; // below the console's 8191-character limit

constexpr char pagebreak[] = "<< Hit Any Key to Continue or ESC to abort >>";
constexpr char endreport[] = "<<  End of Report Hit Any Key to Continue  >>";
static_assert(sizeof pagebreak == 46 && sizeof endreport == 46);
constexpr int promptcol = 18, promptrow = 23;

uint32_t waits = 0;  // prompts shown so far (rwaits)
int printerlost = 0;  // rprinterlost
ReportSink* sink = nullptr;  // rsetsink

// The report file being written (ropenfile) and its stream: the file takes
// the written bytes only when its stream is closed without a failure.
safefile::Output pending;
FILE* pendingstream = nullptr;

// Prints text on the console in pieces the console's format buffer can hold.
void echo(const char* text, int len) {
  for (int at = 0; at < len; at += echochunk) {
    int n = len - at < echochunk ? len - at : echochunk;
    scrwrite(text + at, n);
  }
}

// A report that did not reach its file must not end as a success: fatal error
// naming the file.
[[noreturn]] void writefailed() {
  const char* name = rout.filename[0] ? rout.filename : rout.devname;
  rout.stream = stdout;
  rout.tofile = 0;
  fatalf("CAN'T WRITE REPORT FILE \"%s\"", name);
}

// A printer's job that failed (already closed when closed is 1): noted for
// the caller to report with the spooler's reason; the report goes on on
// the screen only.
void printerfailed(FILE* fp, bool closed) {
  if (!closed) fclose(fp);
  printerlost = 1;
  rout.stream = stdout;
  rout.tofile = 0;
}

// The flags, width, precision and length characters of a conversion.
struct SpecTable {
  bool spec[256];
  constexpr SpecTable() : spec{} {
    for (const char* c = "-+ #0123456789.*hlLqjzt"; *c; ++c) spec[uint8_t(*c)] = true;
  }
};
constexpr SpecTable specs;

// A %s conversion's flag "-", width and precision (-1: none).
struct TextSpec {
  bool left = false;
  int width = 0, precision = -1;
};

// Reads up to four digits at p into value; the place after them, or null
// when there are more.
const char* digits4(const char* p, int* value) {
  int v = 0, n = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++n) v = v * 10 + (*p - '0');
  if (n > 4) return nullptr;
  *value = v;
  return p;
}

// Reads a %s conversion at conv (just after the '%'): the flag "-", a width
// not starting with 0 and a precision, each optional and of at most four
// digits. The place of its 's', or null for any other form.
const char* textspec(const char* conv, TextSpec* t) {
  const char* p = conv;
  if (*p == '-') t->left = true, ++p;
  if (*p == '0') return nullptr;
  if (!(p = digits4(p, &t->width))) return nullptr;
  if (*p == '.') {
    if (!(p = digits4(p + 1, &t->precision))) return nullptr;
  }
  return *p == 's' ? p : nullptr;
}

// What a format's conversions ask of formatting: plain when every one is %d,
// %c, %% or a %s with at most the flag "-", a width and a precision (which
// plainline formats); charconv when one is a %c, whose NUL would end the
// text: such a line is written only up to that NUL, so it is formatted apart.
struct FormatKind {
  bool plain = true;
  bool charconv = false;
};

FormatKind formatkind(const char* format) {
  FormatKind kind;
  for (const char* p = strchr(format, '%'); p; p = strchr(p, '%')) {
    char c = *++p;
    if (c == 's' || c == 'd' || c == '%') {
      ++p;
      continue;
    }
    if (c == 'c') {
      kind.charconv = true;
      ++p;
      continue;
    }
    TextSpec t;
    if (const char* s = textspec(p, &t)) {
      p = s + 1;
      continue;
    }
    kind.plain = false;
    while (specs.spec[uint8_t(*p)]) ++p;
    if (*p == 'c' || *p == 'C') kind.charconv = true;
    if (*p) ++p;
  }
  return kind;
}

// Formats a line of a plain format (formatkind) into buf, as vsnprintf does;
// its length, or -1 when it does not fit size bytes, a %s has no text or a
// %c is a NUL (all left to vsnprintf).
int plainline(char* buf, int size, const char* format, va_list ap) {
  char* out = buf;
  char* end = buf + size;
  for (const char* p = format;;) {
    const char* pct = strchrnul(p, '%');
    size_t n = size_t(pct - p);
    if (n > size_t(end - out)) return -1;
    memcpy(out, p, n);
    out += n;
    if (!*pct) break;
    char conv = pct[1];
    p = pct + 2;
    if (conv == '%' || conv == 'c') {
      char c = conv == '%' ? '%' : char(va_arg(ap, int));
      if (c == 0 || out == end) return -1;
      *out++ = c;
    } else if (conv == 'd') {
      int v = va_arg(ap, int);
      char digits[12];
      char* d = digits + sizeof digits;
      unsigned u = v < 0 ? 0u - unsigned(v) : unsigned(v);
      do *--d = char('0' + u % 10);
      while (u /= 10);
      if (v < 0) *--d = '-';
      n = size_t(digits + sizeof digits - d);
      if (n > size_t(end - out)) return -1;
      memcpy(out, d, n);
      out += n;
    } else if (conv == 's') {
      const char* text = va_arg(ap, const char*);
      if (!text) return -1;
      size_t len = strnlen(text, size_t(end - out) + 1);
      if (len > size_t(end - out)) return -1;
      memcpy(out, text, len);
      out += len;
    } else {
      TextSpec t;
      p = textspec(pct + 1, &t) + 1;
      const char* text = va_arg(ap, const char*);
      if (!text) return -1;
      size_t room = size_t(end - out);
      size_t len = strnlen(text, t.precision >= 0 ? size_t(t.precision) : room + 1);
      size_t pad = size_t(t.width) > len ? size_t(t.width) - len : 0;
      if (len + pad > room) return -1;
      if (!t.left && pad) out = static_cast<char*>(memset(out, ' ', pad)) + pad;
      memcpy(out, text, len);
      out += len;
      if (t.left && pad) out = static_cast<char*>(memset(out, ' ', pad)) + pad;
    }
  }
  return int(out - buf);
}

// Formats a line into buf (a larger block in big when it does not fit);
// returns vsnprintf's count, text pointing at the line.
int formatline(char* buf, std::vector<char>& big, const char** text, const char* format, va_list ap) {
  va_list again;
  va_copy(again, ap);
  int n = vsnprintf(buf, linebuf, format, ap);
  *text = buf;
  if (n >= linebuf) {
    big.resize(size_t(n) + 1);
    vsnprintf(big.data(), big.size(), format, again);
    *text = big.data();
  }
  va_end(again);
  return n;
}

constexpr int notstraight = -2;  // straightline wrote nothing

// Formats a line straight into the report stream's buffer and echoes it
// from there; when the buffer was written out in the middle of the line, the
// echo formats it again. vfprintf's count, or notstraight with nothing
// written when the stream has no buffer of its own.
int straightline(const char* format, va_list ap) {
  const char* start = platform::streambuffer(rout.stream);
  if (!start) return notstraight;
  va_list again;
  va_copy(again, ap);
  size_t before = __fpending(rout.stream);
  int n = vfprintf(rout.stream, format, ap);
  if (n > 0 && __fpending(rout.stream) == before + size_t(n)) {
    echo(start + before, n);
  } else if (n > 0) {
    char buf[linebuf];
    std::vector<char> big;
    const char* text;
    formatline(buf, big, &text, format, again);
    echo(text, n);
  }
  va_end(again);
  return n;
}

}  // namespace

// A line of a plain format (formatkind) is formatted here (plainline)
// and written to the stream, then to the console; else a line for the stream
// goes straight into its buffer (straightline); any other is formatted once
// (into a larger block when the line does not fit 1024 bytes), written to the
// stream when to-file is on, then to the console.
int rprintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  FormatKind kind = formatkind(format);
  char buf[linebuf];
  if (kind.plain) {
    // Formatted here, the same bytes as vfprintf's, in a fraction of its work.
    va_list again;
    va_copy(again, ap);
    int n = plainline(buf, linebuf - 1, format, again);
    va_end(again);
    if (n >= 0) {
      va_end(ap);
      // The program has one thread: the stream needs no lock.
      if (rout.tofile && rout.stream) fwrite_unlocked(buf, 1, size_t(n), rout.stream);
      echo(buf, n);
      return n;
    }
  }
  int n = notstraight;
  if (rout.tofile && rout.stream && !kind.charconv) n = straightline(format, ap);
  if (n != notstraight) {
    va_end(ap);
    return n;
  }
  std::vector<char> big;
  const char* text;
  n = formatline(buf, big, &text, format, ap);
  va_end(ap);
  if (n < 0) return n;
  int len = int(strnlen(text, size_t(n)));
  if (rout.tofile && rout.stream) fwrite(text, 1, size_t(len), rout.stream);
  echo(text, len);
  return n;
}

// Shows the prompt on the frame's bottom border, waits for a key, draws the
// border again; ESC gives 0 and leaves the cursor and line count as they are.
int16_t rpause(int16_t endflag) {
  int16_t col = curx(), row = cury();
  setattr(0x70);
  locate(promptcol, promptrow);
  scrprintf("%s", endflag ? endreport : pagebreak);
  waits++;
  uint16_t key = getkey();
  char border[sizeof pagebreak];
  std::memset(border, 196, sizeof border - 1);
  border[sizeof border - 1] = 0;
  setattr(0x1B);
  locate(promptcol, promptrow);
  scrprintf("%s", border);
  if (key == keyesc) return 0;
  rout.count = -1;
  locate(col, row);
  return 1;
}

uint32_t rwaits() { return waits; }

void rsetsink(ReportSink* s) { sink = s; }

ReportSink* rsink() { return sink; }

// "MM/DD/YYYY HH:MM:SS" and a line feed, to the stream.
void rstamp() {
  if (!rout.stream) return;
  const char* date = datetext(today());
  const char* time = timetext(now());
  fprintf(rout.stream, "%s %s\n", date, time);
}

void rflush() {
  if (!rout.stream) return;
  if (fflush(rout.stream) == 0 && !ferror(rout.stream)) return;
  if (platform::isprinterstream(rout.stream)) return printerfailed(rout.stream, false);
  writefailed();
}

// Closes a stream; a report file's bytes then replace the file. 0 when
// anything failed.
int closestream(FILE* fp) {
  int bad = ferror(fp);
  if (fclose(fp) != 0) bad = 1;
  if (fp != pendingstream) return !bad;
  pendingstream = nullptr;
  if (bad) {
    pending.drop();
    return 0;
  }
  int err = pending.commit();
  if (err) errno = err;
  return err == 0;
}

void rclose() {
  FILE* fp = rout.stream;
  if (!fp) return;
  if (fp == stdout) {
    fflush(fp);
    return;
  }
  bool printer = platform::isprinterstream(fp);
  int ok = closestream(fp);
  rout.stream = stdout;
  if (!ok && printer) return printerfailed(fp, true);
  if (!ok) writefailed();
}

int rprinterlost() { return printerlost; }

void rfinish() {
  if (!pendingstream || rout.stream != pendingstream) return;
  FILE* fp = rout.stream;
  rout.stream = stdout;
  rout.tofile = 0;
  if (!closestream(fp)) writefailed();
}

// Replaces the report stream; the one replaced is closed (a report file then
// made final) unless it is standard output or the same stream. A printer's
// job that fails there is noted, not fatal.
void rsetstream(FILE* stream) {
  FILE* old = rout.stream;
  if (old && old != stdout && old != stream) {
    rout.stream = stdout;
    bool printer = platform::isprinterstream(old);
    if (!closestream(old)) {
      if (printer) printerlost = 1;
      else writefailed();
    }
  }
  if (platform::isprinterstream(stream)) printerlost = 0;  // a new job
  rout.stream = stream;
}

FILE* ropen(const char* name) { return dosfopen(name, "wt"); }

FILE* ropenfile(const char* name, bool binary) {
  if (isprinter(name)) return binary ? dosfopen(name, "wb") : ropen(name);
  if (pendingstream) {
    errno = EBUSY;  // one report file at a time
    return nullptr;
  }
  int err = pending.open(name);
  int fd = err ? -1 : dup(pending.fd());
  if (!err && fd < 0) err = errno;
  FILE* fp = fd < 0 ? nullptr : platform::fdstream(fd, "w", !binary, 0);
  if (!fp && !err) err = errno ? errno : ENOMEM;
  if (!fp) {
    pending.drop();
    errno = err;
    return nullptr;
  }
  pendingstream = fp;
  return fp;
}
