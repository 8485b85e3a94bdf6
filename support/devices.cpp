// DOS character-device names: the device chain, its table and isdevice.
#include "support/devices.h"

#include <sys/stat.h>

#include "support/fatal.h"
#include "support/memory.h"
#include "support/text.h"

namespace {
constexpr uint16_t chardev = 0x8000, endofchain = 0xFFFF;
constexpr int entrysize = 9;

// The device chain as DOS loads it, NUL first; the block device between
// CLOCK$ and COM1 (the disk drives, its name field a unit count) is skipped
// like any other block device.
constexpr DevHeader chain[] = {
    {1, chardev, {'N', 'U', 'L', ' ', ' ', ' ', ' ', ' '}},
    {2, chardev, {'C', 'O', 'N', ' ', ' ', ' ', ' ', ' '}},
    {3, chardev, {'A', 'U', 'X', ' ', ' ', ' ', ' ', ' '}},
    {4, chardev, {'P', 'R', 'N', ' ', ' ', ' ', ' ', ' '}},
    {5, chardev, {'C', 'L', 'O', 'C', 'K', '$', ' ', ' '}},
    {6, 0x0800, {'\3', 0, 0, 0, 0, 0, 0, 0}},
    {7, chardev, {'C', 'O', 'M', '1', ' ', ' ', ' ', ' '}},
    {8, chardev, {'L', 'P', 'T', '1', ' ', ' ', ' ', ' '}},
    {9, chardev, {'L', 'P', 'T', '2', ' ', ' ', ' ', ' '}},
    {10, chardev, {'L', 'P', 'T', '3', ' ', ' ', ' ', ' '}},
    {11, chardev, {'C', 'O', 'M', '2', ' ', ' ', ' ', ' '}},
    {12, chardev, {'C', 'O', 'M', '3', ' ', ' ', ' ', ' '}},
    {endofchain, chardev, {'C', 'O', 'M', '4', ' ', ' ', ' ', ' '}},
};
constexpr int chainsize = sizeof chain / sizeof chain[0];

char* devnames = nullptr;
int16_t devcount = 0;

// The header after h, or null at the end of the chain.
const DevHeader* nextheader(const DevHeader* h) {
  return (h->next == endofchain || h->next >= chainsize) ? nullptr : &chain[h->next];
}

// 1 when path names an existing file that is not a regular file.
int isspecialfile(const char* path) {
  struct stat st;
  return (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) ? 1 : 0;
}
}  // namespace

const DevHeader* nuldevice() {
  const DevHeader* nul = &chain[0];
  const char want[8] = {'N', 'U', 'L', ' ', ' ', ' ', ' ', ' '};
  for (int i = 0; i < 8; ++i)
    if (nul->name[i] != want[i]) return nullptr;
  return nul;
}

int16_t devtable(int16_t fill) {
  if (fill) copypad(devnames, "NUL", entrysize);
  else if (devnames) return devcount;
  const DevHeader* h = nuldevice();
  if (!h) fatalf("Incompatible version of DOS (can't find device chain)");
  int16_t count = 1;
  for (; h; h = nextheader(h)) {
    if (!(h->attr & chardev)) continue;
    if (fill) {
      // copypad reads at most 8 bytes of the unterminated name field.
      char* entry = devnames + count * entrysize;
      copypad(entry, h->name, entrysize);
      trimend(entry);
    }
    ++count;
  }
  devcount = count;
  if (!fill) devnames = static_cast<char*>(memzget(static_cast<uint16_t>(devcount * entrysize)));
  return devcount;
}

// 1 when path's name part is a DOS character device, or path is an existing
// file other than a regular one.
int isdevice(const char* path) {
  if (!devnames) devtable(devtable(0));
  char name[entrysize];
  fileparts(2, path, name, sizeof name);
  for (int16_t i = 0; i < devcount; ++i)
    if (samestr(name, devnames + i * entrysize)) return 1;
  return isspecialfile(path);
}
