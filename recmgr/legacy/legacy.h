#pragma once
// Reader for record files kept in the resident record manager's own on-disk
// forms (the pre-6 form of 3.x-5.x and the 6.0/6.1 form). It reads a whole
// file once, read-only, and returns its layout and its records, so that the
// engine can serve the file by loading it into a database of its own form.
//
// Hook-up: the engine tests the first headsize bytes with format(); for
// fmtpre6 and fmtv6 it calls read() and, on status 0, builds an in-memory store
// of its own form:
//  - layout from reclen, pagesize, fileflags and keys (Segment fields are
//    those of a Create key description, offset 0-based; Segment::acs picks
//    the ACS block in File::acs; pre-6 and 6.0 files have at most one);
//  - every record of File::records (recdata(), Record::len bytes) with
//    Record::pos as its position: Get Position returns it, Get Direct takes it,
//    Step order is ascending pos (the order of File::records);
//  - per key, sequence numbers for equal values ascending along keyorder(), so
//    linked duplicates keep the file's insertion order;
//  - Stat answered by statbuffer(); every write operation refused with 46.
// A nonzero status from read() is the Open status, with why as its reason.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace legacy {

// What the first bytes of a file say it is.
enum Format : int {
  fmtunknown = 0,  // none of the forms below
  fmtours = 1,     // the embedded engine's own form (an SQLite database)
  fmtpre6 = 2,     // pre-6 legacy form (format levels 3, 4, 5)
  fmtv6 = 3,       // 6.x legacy form (signature "FC")
};

// Bytes of the file's start that format() needs to decide.
constexpr size_t headsize = 16;

// Record-manager statuses read() returns.
constexpr int stok = 0, stdamaged = 2, stnofile = 12, stnotlegacy = 30, staccel = 42,
              stpermission = 94;

// The form of a file from its first n bytes (n may be short: fmtunknown then).
int format(const uint8_t* head, size_t n);

// One key segment in Create/Stat terms (offset is 0-based in the record).
struct Segment {
  uint16_t offset = 0;
  uint16_t len = 0;
  uint16_t flags = 0;   // key flags: duplicates, modifiable, segmented, ...
  uint8_t type = 0;     // extended type code as stored (used with flag 0x0100)
  uint8_t nullval = 0;  // null value
  int16_t acs = -1;     // index into File::acs, -1 when the segment has none
};

// One key: its segments in order, their summed length, and whether the file
// keeps linked-duplicate chains for it (then a rank per record, see rank()).
struct Key {
  std::vector<Segment> segs;
  uint16_t len = 0;
  int linked = -1;  // index of this key's rank column, -1 when not linked
};

// An alternate collating sequence block: 0xAC, 8-byte name, 256-byte table.
using Acs = std::array<uint8_t, 265>;

// One record: its position (the manager's 4-byte Get Position value as an
// integer) and where its bytes (fixed part plus variable tail) lie in
// File::bytes.
struct Record {
  uint32_t pos = 0;
  uint32_t start = 0;
  uint32_t len = 0;
};

// Everything read from a legacy file.
struct File {
  int form = fmtunknown;  // fmtpre6 or fmtv6
  uint16_t version = 0;   // format level (3, 4, 5) or 0x0600 / 0x0610
  uint16_t reclen = 0;    // logical (fixed part) record length
  uint16_t physlen = 0;   // slot size on the data pages
  uint16_t pagesize = 0;
  uint16_t fileflags = 0; // file flags as given at Create
  uint32_t nrecords = 0;  // record count of the header (equals records.size())
  std::vector<Key> keys;
  std::vector<Acs> acs;
  std::vector<Record> records;  // physical order, positions ascending
  std::vector<uint8_t> bytes;   // record bytes, see Record
  std::vector<uint32_t> ranks;  // records.size() x (number of linked keys)
  int nlinked = 0;              // number of linked-duplicate keys
};

// Reads the legacy file at path into out. Returns 0, or a status with a
// one-line English reason in why: 12 no such file, 30 not a legacy file or a
// form this reader cannot serve (compressed, variable-tail tables, later
// versions), 42 left in accelerated mode, 2 damaged (truncated, a pointer
// outside the file, a loop in a chain, a record count that does not match).
int read(const char* path, File& out, std::string& why);

// The same for a file image already in memory.
int readimage(const uint8_t* data, size_t n, File& out, std::string& why);

// The bytes of record i.
const uint8_t* recdata(const File& f, size_t i);

// Place of record i in the chain of records sharing its value of key k, in
// insertion order (0 = first inserted); 0 for keys without linked chains.
uint32_t rank(const File& f, size_t i, int k);

// Indices of all records in the order equal values of key k are to be kept:
// by rank, then by position. Assigning ascending sequence numbers along this
// list gives every key's duplicates their file order.
std::vector<uint32_t> keyorder(const File& f, int k);

// 1 when record i is left out of key k's index by the key's null rule.
int keynull(const File& f, size_t i, int k);

// Number of distinct values key k has over the records (nulls left out).
uint32_t uniquevalues(const File& f, int k);

// Fills a Stat (15) data buffer (capacity *len) from the layout, the form's own
// file description included; version1 = 1 for key number -1 (6.x then also
// reports the file version). Sets *len; returns 0 or 22 when it does not fit.
int statbuffer(const File& f, int version1, uint8_t* buf, uint16_t* len);

// Writes the 16-byte file description that starts a Stat buffer, for
// version1; the key descriptions after it do not depend on version1.
void statfilepart(const File& f, int version1, uint8_t* buf);

}  // namespace legacy
