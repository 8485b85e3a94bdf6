// The field types of the record conversion and their handlers.
#include <cstring>

#include "recfile/convert.h"

namespace {

// White space of the text rule: space, tab, LF, VT, FF, CR.
int iswhite(uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// Copies the elements unchanged.
void copyfield(const uint8_t* src, uint8_t* dst, int32_t* used, int32_t* made, uint16_t count,
               uint16_t size, const CvtContext* ctx) {
  int32_t w = int32_t(count) * size;
  *used = *made = w;
  if (w > ctx->avail) return;  // the caller refuses a source that is too short
  std::memmove(dst, src, static_cast<size_t>(w));
}

// Copies the elements, reversing each one's bytes when the byte order changes.
void numfield(const uint8_t* src, uint8_t* dst, int32_t* used, int32_t* made, uint16_t count,
              uint16_t size, const CvtContext* ctx) {
  if (!(ctx->mode & cvtswap)) return copyfield(src, dst, used, made, count, size, ctx);
  int32_t w = int32_t(count) * size;
  *used = *made = w;
  if (w > ctx->avail) return;
  uint8_t element[8];
  for (int32_t e = 0; e < w; e += size) {
    for (uint16_t b = 0; b < size; ++b) element[b] = src[e + size - 1 - b];
    std::memcpy(dst + e, element, size);
  }
}

// Blank-padded text (w - 1 bytes) to zero-terminated text (w bytes), leading
// and trailing white space left off.
void padtoz(const uint8_t* src, uint8_t* dst, int32_t w, int32_t avail) {
  int32_t n = 0;
  int32_t limit = w - 1 < avail ? w - 1 : avail;
  while (n < limit && src[n] != 0) ++n;
  int32_t first = 0, last = n;
  while (first < last && iswhite(src[first])) ++first;
  while (last > first && iswhite(src[last - 1])) --last;
  std::memmove(dst, src + first, static_cast<size_t>(last - first));
  std::memset(dst + (last - first), 0, static_cast<size_t>(w - (last - first)));
}

// Zero-terminated text (w bytes) to blank-padded text (w - 1 bytes).
void ztopad(const uint8_t* src, uint8_t* dst, int32_t w, int32_t avail) {
  int32_t n = 0;
  int32_t limit = w - 1 < avail ? w - 1 : avail;
  while (n < limit && src[n] != 0) ++n;
  std::memmove(dst, src, static_cast<size_t>(n));
  std::memset(dst + n, ' ', static_cast<size_t>(w - 1 - n));
}

// 1-byte fields: text fields change form in the text modes, others are copied.
void textfield(const uint8_t* src, uint8_t* dst, int32_t* used, int32_t* made, uint16_t count,
               uint16_t size, const CvtContext* ctx) {
  int32_t w = int32_t(count) * size;
  uint16_t textmode = ctx->mode & (cvtpad2z | cvtz2pad);
  if (!(ctx->attr & cvttext) || !textmode) return copyfield(src, dst, used, made, count, size, ctx);
  if (w <= 0) {
    *used = *made = 0;
  } else if (textmode & cvtpad2z) {
    *used = w - 1, *made = w;
    padtoz(src, dst, w, ctx->avail);
  } else {
    *used = w, *made = w - 1;
    ztopad(src, dst, w, ctx->avail);
  }
}

}  // namespace

const CvtType cvttypes[cvttypecount] = {
    {nullptr, 0},  {textfield, 1}, {numfield, 2}, {numfield, 4}, {numfield, 4},
    {numfield, 8}, {textfield, 1}, {numfield, 8}, {numfield, 2}, {numfield, 2},
};
