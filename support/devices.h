#pragma once
// DOS file-name parts and the recognition of character-device names.
#include <cstdint>

// Header of one driver in the device chain.
struct DevHeader {
  uint16_t next;  // index of the next header in the chain; 0xFFFF ends it
  uint16_t attr;  // bit 15 set: character device
  char name[8];   // blank-padded
};

// 1 when the name part of path is a character device, or path names an
// existing file that is not a regular file (terminal, FIFO, directory...).
int isdevice(const char* path);

// Part of path by selector: 0 drive and directory, 1 name and extension,
// 2 name, 3 extension without dot, 4 drive. Zero-fills dest to size.
char* fileparts(int16_t part, const char* path, char* dest, uint16_t size);

// Count mode (fill 0): counts the character devices and allocates the table;
// fill mode: fills it. Returns the number of entries.
int16_t devtable(int16_t fill);

// The NUL device header at the start of the chain, or null.
const DevHeader* nuldevice();
