#pragma once
// Recognises the form of a file before it is opened: a record file of this
// engine, a legacy record file, or something else.
#include <sys/stat.h>

#include "recmgr/codes.h"

namespace recmgr {

// Application id stored in the database header of every record file.
constexpr unsigned appid = 0x525A5246;  // "RZRF"

// Reads the head of the file; returns 0 and sets *form to formours, formpre6 or
// formv6. Otherwise the status Open gives: 30 for a readable file that is not
// a record file, 2 for one of ours cut short or malformed, or the status of a
// file that cannot be read (12 missing or not a regular file, 94 no
// permission, 2 read error). *sb is what the open file's fstat gave.
int probefile(const char* path, FileForm* form, struct stat* sb);

}  // namespace recmgr
