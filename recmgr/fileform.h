#pragma once
// What the engine knows about the on-disk form of a file beyond the status
// codes: the form and format version of an open file, and the reasons the
// last failed Open and the last damaged legacy file gave.
#include <cstdint>

#include "recmgr/codes.h"

namespace recmgr {

// The form of the file open on position block pos and its format version
// (pre-6: the format level 3, 4 or 5; 6.x: 0x0600 or 0x0610; ours: 0).
// Returns stok, or stnotopen when pos names no open file.
int fileform(const uint8_t* pos, int* form, int* version);

// One line of English saying why the last Open failed ("" when the last Open
// succeeded or its status says all there is).
const char* openreason();

// 1 when the last call failed because the storage library ran out of memory
// (its status alone, stio or another, cannot say so), else 0.
int outofmemory();

// One line of English saying why the last operation on an open legacy file
// gave stio (a legacy file is read lazily, so damage past its header
// shows when an operation first needs the damaged part); "" when none did.
const char* damagereason();

}  // namespace recmgr
