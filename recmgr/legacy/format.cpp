// Telling the file forms apart from their first bytes.
#include <cstring>

#include "recmgr/legacy/internal.h"

namespace legacy {
namespace {

constexpr char sqlitemagic[] = "SQLite format 3";  // 16 bytes with its NUL

// 1 when the u16 at offset 8 is a page size the legacy forms use.
int pagesizeok(const uint8_t* head) {
  uint16_t ps = detail::get16(head + 8);
  return ps >= 512 && ps <= 4096 && ps % 512 == 0;
}

}  // namespace

int format(const uint8_t* head, size_t n) {
  if (!head) return formunknown;
  if (n >= sizeof sqlitemagic && std::memcmp(head, sqlitemagic, sizeof sqlitemagic) == 0)
    return formours;
  if (n < 10 || !pagesizeok(head)) return formunknown;
  if (head[0] == 'F' && head[1] == 'C' && head[2] == 0 && head[3] == 0) return formv6;
  if (head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 0 && head[7] >= 3 && head[7] <= 5)
    return formpre6;
  return formunknown;
}

}  // namespace legacy
