#pragma once
// rfutil's access to record files: one open file per RecordFile, reached
// through recmgr::call with a position block of its own.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"

// The layout Stat reports, as raw bytes (file header, key segment
// descriptors, ACS block) and the fields rfutil uses.
struct Layout {
  std::vector<uint8_t> raw;   // exactly the bytes Stat returned
  uint16_t reclen = 0;
  uint16_t pagesize = 0;
  uint16_t nkeys = 0;
  uint8_t version = 0;
  uint32_t records = 0;
  uint16_t fileflags = 0;
  uint8_t dupptrs = 0;        // reserved linked-duplicate pointers not yet used
  uint16_t allocation = 0;    // pages to pre-allocate
  int segments = 0;
  int variable() const { return fileflags & recmgr::ffvariable; }
};

// The key type code of a segment descriptor of a Stat buffer; an old-style
// segment (no extended type) is a string or, binary, an unsigned integer.
int segtypecode(const uint8_t* seg);

class RecordFile {
 public:
  // Opens name in the given open mode (0 normal, -2 read-only); throws Failure.
  RecordFile(const std::string& name, int mode);
  ~RecordFile();  // closes the file
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Issues op on this file with a data buffer of len bytes (len updated) and a
  // 255-byte key buffer; returns the status.
  int call(int op, void* data, uint16_t* len, int keynum);
  // The file's layout (Stat with key number -1); throws Failure. Each key's
  // unique value count only with counts (a pass over a legacy file's records).
  Layout stat(int counts = 0);
  // The file's on-disk form (recmgr::FileForm); *version gets its format
  // version (pre-6: the format level; 6.x: 0x0600 or 0x0610; ours: 0).
  int form(int* version);
  // recmgr::bulkstart on this file; the status.
  int bulkstart(int* fast) { return recmgr::bulkstart(pos, fast); }
  // recmgr::bulkcopy of every record of src into this file; the status.
  int bulkcopy(RecordFile& src, int* fast, uint64_t* copied, int* whole) {
    return recmgr::bulkcopy(pos, src.pos, fast, copied, whole);
  }
  // The current record's position (Get Position), 0 when there is none.
  uint32_t position();
  const std::string& name() const { return file; }

 private:
  std::string file;
  uint8_t pos[recmgr::posblocksize] = {};
  uint8_t keybuf[256] = {};
  bool open = false;
};

// "file not found (status 12)" and the like.
std::string statusmessage(int status);

// Issues an operation that needs no file (transactions); returns the status.
int enginecall(int op);

// Creates name from a Create buffer; replace 0 refuses an existing file, and
// the refusal says howtoreplace. Throws Failure naming the file.
void createfile(const std::string& name, std::vector<uint8_t> layout, int replace,
                const std::string& howtoreplace);

// Makes sure nothing the storage library would take as a record file's side
// file (NAME-journal, NAME-wal, NAME-shm) lies beside name before a new file
// is written there: an unfinished change of a record file at name is rolled
// back by opening it, then the side files are removed, each named on
// standard error. Throws Failure when one cannot be removed.
void clearsidefiles(const std::string& name);

// clearsidefiles for an output written through a temporary file and a rename
// (a regular file or a new name; not "-", a link, a device or a FIFO).
void clearoutput(const std::string& name);

// What a file that is not a regular one is ("a symbolic link", "a FIFO"...).
std::string filekind(mode_t mode);
