#pragma once
// Recognises the form of a file before it is opened: a record file of this
// engine, a legacy record file, or something else.
namespace recmgr {

enum FileKind {
  fkours,     // an SQLite database made by this engine
  fkother,    // readable, but not a record file
  fkdamaged,  // starts like one of ours but is cut short or malformed
  fkpre6,     // a legacy file of the pre-6 form (served read-only)
  fkv6,       // a legacy file of the 6.x form (served read-only)
};

// Application id stored in the database header of every record file.
constexpr unsigned appid = 0x525A5246;  // "RZRF"

// Reads the head of the file; returns 0 and sets *kind, or the status of a file
// that cannot be read (12 missing, 94 no permission, 2 read error).
int probefile(const char* path, FileKind* kind);

}  // namespace recmgr
