#pragma once
// Recognises the form of a file before it is opened: a record file of this
// engine, a legacy record file, or something else.
#include <sys/stat.h>

#include "recmgr/codes.h"

namespace recmgr {

// Application id stored in the database header of every record file.
constexpr unsigned appid = 0x525A5246;  // "RZRF"

// Reads the head of the file; returns stok and sets *form to formours, formpre6
// or formv6. Otherwise the status Open gives: stnotours for a readable file
// that is not a record file, stio for one of ours cut short or malformed, or
// the status of a file that cannot be read (stnofile missing or not a regular
// file, stpermission no permission, stio read error). *sb is what the open
// file's fstat gave.
int probefile(const char* path, FileForm* form, struct stat* sb);

}  // namespace recmgr
