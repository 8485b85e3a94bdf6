// Key reading, millisecond waits, the User-ID character filter and pointer guards.
#include "support/keyboard.h"

#include <cerrno>
#include <ctime>

#include "platform/pc.h"

namespace {
void (*beforewait)() = nullptr;  // run before every wait
}  // namespace

void setbeforewait(void (*hook)()) { beforewait = hook; }

uint16_t getkey() {
  if (beforewait) beforewait();
  return static_cast<uint16_t>(platform::readkey());
}

void waitms(uint16_t ms) {
  if (beforewait) beforewait();
  platform::flush();
  // 1500 ms becomes 1 s and 500000000 ns; nanosleep refuses a nanosecond part of a full second or
  // more.
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal ends nanosleep early with EINTR and leaves the unslept time in left, so the next
  // round sleeps only the rest.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

int isidchar(int16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return 1;
  if (c == ' ' || c == '\'' || c == ',' || c == '-' || c == '.' || c == '_') return 1;
  // Codes are compared as 0..255: a signed char holding 130 would arrive as -126 and be refused.
  return ((c >= 128 && c <= 165) || (c >= 224 && c <= 239)) ? 1 : 0;
}

int ptrok(const void* p) { return p ? 1 : 0; }

uint16_t ptrlen(const void* p, uint16_t count) { return p ? count : 0; }
