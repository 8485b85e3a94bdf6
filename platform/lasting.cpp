// The lasting rows of the final screen as plain text.
#include "platform/lasting.h"

#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"
#include "platform/video.h"

namespace platform {

// 1 when a character code shows nothing.
static int blankchar(uint8_t c) { return c == 0x00 || c == ' ' || c == 0xFF ? 1 : 0; }

// First and last row with something visible.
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

// One row as UTF-8 without trailing blanks; with plainblank, the PC's blank
// 0xFF becomes a space instead of its no-break space.
static std::string rowutf8(const uint8_t* cells, int row, bool plainblank) {
  if (row < 0 || row >= rows) return "";
  int end = cols;
  while (end > 0 && blankchar(cells[(row * cols + end - 1) * 2])) end--;
  char text[cols + 1];
  for (int c = 0; c < end; c++) {
    uint8_t ch = cells[(row * cols + c) * 2];
    if (ch == 0 || (plainblank && ch == 0xFF)) ch = ' ';
    text[c] = static_cast<char>(ch);
  }
  text[end] = 0;
  // Code 0 shows as a blank; cp437utf8 stops at a zero byte, hence the swap.
  return cp437utf8(text, end);
}

// One row as the screen shows it.
std::string plainrow(const uint8_t* cells, int row) { return rowutf8(cells, row, false); }

// The lasting rows as plain lines for people and scripts to read.
std::string plainlasting(const uint8_t* cells) {
  int first, last;
  std::string out;
  if (!lastingrange(cells, &first, &last)) return out;
  for (int r = first; r <= last; r++) out += rowutf8(cells, r, true) + "\n";
  return out;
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
