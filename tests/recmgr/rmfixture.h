#pragma once
// Test helpers for the record manager: Create buffers built from a compact
// key description, and an open file with a position block and typed calls.
#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"

namespace rmtest {

// One key segment: 1-based position, length, flags, extended type code (used
// when flags hold kfext; rmtest adds kfext whenever type is not -1), null
// value and ACS number.
struct Seg {
  int pos = 1;
  int len = 1;
  uint16_t flags = 0;
  int type = -1;
  int nullval = 0;
  int acsno = 0;
};
using KeyDesc = std::vector<Seg>;

// The Create buffer for a layout; kfseg is set on all but a key's last
// segment; acs holds the ACS blocks, by number.
std::string createbuffer(int reclen, int page, const std::vector<KeyDesc>& keys,
                         uint16_t fileflags = 0, const std::string& acs = "");

// A 265-byte ACS block named name whose table maps every byte through fn.
std::string acsblock(const char* name, uint8_t (*fn)(uint8_t));

// Little-endian bytes of an integer value, n bytes.
std::string le(int64_t v, int n);

// An open record file with the results of its last call.
class RmFile {
 public:
  RmFile() { std::fill(pos, pos + sizeof pos, uint8_t{0}); }
  ~RmFile();
  RmFile(const RmFile&) = delete;
  RmFile& operator=(const RmFile&) = delete;

  // Create (14) with the buffer, then Open (0) in the mode; returns the first
  // non-zero status or 0.
  int make(const std::string& path, const std::string& createbuf, int mode = 0);
  int open(const std::string& path, int mode = 0);
  int close();

  // Insert a record (padded with zeros to at least reclen) on key number k.
  int insert(const std::string& rec, int k = 0);
  // Any Get (code may include +50): key value in, record and key out.
  int get(int code, int k, const std::string& keyvalue = "");
  // Step operation code; record out.
  int step(int code);
  int update(const std::string& rec, int k = 0);
  int remove(int k = 0);
  int position(uint32_t* out);
  int direct(uint32_t position, int k);
  int stat(std::string& out, int cap = 665, int keynum = 0);

  // One raw call on this file's position block.
  int raw(int code, void* data, uint16_t* datalen, void* key, int keylen, int keynum);

  uint8_t pos[recmgr::posblocksize];
  int reclen = 0;         // record length used for buffers (set by make/open)
  int bufsize = 0;        // data buffer size of gets and steps (default reclen)
  std::string rec;        // record returned by the last get or step
  std::string key;        // key buffer after the last call (255 bytes)
  uint16_t datalen = 0;   // data length returned by the last call
  bool isopen = false;
};

// Names of the records (their tag byte at tagat) met walking key k with code
// first, then next, until a non-zero status; *endstatus gets that status.
std::string walk(RmFile& f, int k, int first, int next, int tagat, int* endstatus = nullptr);

}  // namespace rmtest
