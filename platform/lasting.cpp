// The lasting rows of the final screen as plain text.
#include "platform/lasting.h"

#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/pc.h"
#include "termtext/utf8.h"

namespace platform {

// 1 when a character code shows nothing.
static int blankchar(uint8_t c) { return c == 0x00 || c == ' ' || c == 0xFF ? 1 : 0; }

int lastingrange(const uint8_t* cells, int* first, int* last) {
  *first = -1;
  *last = -1;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++)
      if (!blankchar(cells[(r * cols + c) * 2])) {
        if (*first < 0) *first = r;
        *last = r;
        break;
      }
  return *first >= 0 ? 1 : 0;
}

// Bytes enough for one row as UTF-8 and a line end.
constexpr int rowbytes = cols * 4 + 1;

// One row as UTF-8 without trailing blanks into out (rowbytes bytes); its
// length. With plainblank, the PC's blank 0xFF becomes a space instead of its
// no-break space. No heap: the lasting rows are also written at the end of a
// run that ran out of memory.
static int rowutf8(const uint8_t* cells, int row, bool plainblank, char* out) {
  if (row < 0 || row >= rows) return 0;
  int end = cols, n = 0;
  while (end > 0 && blankchar(cells[(row * cols + end - 1) * 2])) end--;
  for (int c = 0; c < end; c++) {
    uint8_t ch = cells[(row * cols + c) * 2];
    if (ch == 0 || (plainblank && ch == 0xFF)) ch = ' ';
    n += termtext::utf8encode(cp437glyph(ch), out + n);
  }
  return n;
}

// One row as the screen shows it.
std::string plainrow(const uint8_t* cells, int row) {
  char text[rowbytes];
  return std::string(text, static_cast<size_t>(rowutf8(cells, row, false, text)));
}

std::string plainlasting(const uint8_t* cells) {
  int first, last;
  std::string out;
  if (!lastingrange(cells, &first, &last)) return out;
  for (int r = first; r <= last; r++) {
    char text[rowbytes];
    out.append(text, static_cast<size_t>(rowutf8(cells, r, true, text)));
    out += "\n";
  }
  return out;
}

// The lasting rows as plain lines to fd, a row at a time.
void writelasting(int fd, const uint8_t* cells) {
  int first, last;
  if (!lastingrange(cells, &first, &last)) return;
  for (int r = first; r <= last; r++) {
    char text[rowbytes];
    int n = rowutf8(cells, r, true, text);
    text[n++] = '\n';
    writeall(fd, text, static_cast<size_t>(n));
  }
}

void writeplainline(int fd, const char* head, const char* cp437, const char* tail) {
  constexpr size_t most = 900;  // bytes of the text's UTF-8 form at most
  char text[most + 128];
  size_t n = 0;
  auto put = [&](const char* s) {
    for (; *s && n < sizeof text - 8; s++) text[n++] = *s;
  };
  put(head);
  size_t limit = n + most;
  for (const char* s = cp437; *s; s++) {
    uint8_t ch = static_cast<uint8_t>(*s);
    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    char one[4];
    int len = termtext::utf8encode(cp437glyph(ch), one);
    if (n + static_cast<size_t>(len) > limit) {
      put("...");
      break;
    }
    for (int i = 0; i < len; i++) text[n++] = one[i];
  }
  put(tail);
  text[n++] = '\n';
  writeall(fd, text, n);
}

// write() until everything is out or an error other than EINTR.
void writeall(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}

}  // namespace platform
