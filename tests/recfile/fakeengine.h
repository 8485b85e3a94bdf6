#pragma once
// A stand-in record manager for the record-file layer's tests: it notes every
// call and answers from a small in-memory file whose key 0 is the first
// keylen bytes of each record (records kept in key order by the test).
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fake {

struct Call {
  int op;
  int keynum;
  uint16_t datalen;
  int keylen;
  bool hasdata, haskey;
  std::string key;      // the key buffer's text on entry (up to its first zero, at most 64)
  const uint8_t* pos;   // the position block passed
};

struct Segment {
  uint16_t length;
  bool continues;       // the next segment belongs to the same key
};

struct Engine {
  std::vector<Call> calls;
  std::deque<int> opens;             // statuses of successive Opens (then 0)
  std::map<int, int> forced;         // full operation code -> status to answer
  std::vector<Segment> segments;     // Stat layout, all keys' segments in order
  uint16_t nkeys = 0;
  std::vector<std::string> records;  // in key order
  uint16_t keylen = 0;               // key 0: the first keylen bytes
  int cur = -1;                      // current record index

  int count(int op) const;           // calls with that operation code
};

// The engine behind rfcall after install(); cleared by install().
Engine& engine();
// Points rfcall at the stand-in (present) and clears its state.
void install();
// Puts recmgr back behind rfcall.
void uninstall();

}  // namespace fake
