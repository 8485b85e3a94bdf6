#pragma once
// Sort images of key values: byte strings whose plain byte order (memcmp, then
// length) is the record manager's collation for the key's segment types.
// One table (collate.cpp) gives, per key type, the lengths it allows and the
// image its values sort by; our own form and the legacy files' stores both
// index through it. docs/keytypes.md describes every type's order.
#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/layout.h"

namespace recmgr {

// Appends the sort image of a key value (its segments' bytes concatenated in
// segment order, key.len bytes) to out. A segment with the alternate-sequence
// flag maps its text through acs[its ACS number].
void keyimage(const Key& key, const uint8_t* value, const std::vector<Acs>& acs, std::string& out);

// Copies the key value of a record (key.len bytes) into out.
void keyfromrecord(const Key& key, const uint8_t* rec, uint8_t* out);

// 1 when the record is left out of the key's index by its null-key rule.
int keyisnull(const Key& key, const uint8_t* rec);

// 1 when the record belongs at image sk (n bytes) in the key's index: the null
// rule keeps it and its key value has that image. Otherwise the index entry or
// the record is damaged, or (a legacy file) changed since its order was built.
// Allocates nothing after its first call (a report under a memory limit meets
// no allocation here).
int recordmatches(const Key& key, const uint8_t* rec, const std::vector<Acs>& acs, const uint8_t* sk,
                  size_t n);

// One key's found-row check and key value copy worked out once for the
// layout (keyplan), for the calls that take an entry of the key: the
// segments whose image is their bytes as they are, next to each other both
// in the record and in the image, checked as one run of bytes, an integer's
// bytes compared in image order without building the image, and the key
// value copied in runs of adjacent record bytes.
struct KeyPlan {
  enum Kind : uint8_t { bytes, integer, other };
  struct Run {
    Kind kind = bytes;
    uint8_t top = 0;   // integer: the sign bit flipped in the first image byte
    uint8_t inv = 0;   // integer: 0xFF when descending
    uint16_t seg = 0;  // other: the segment, checked through its image
    uint16_t offset = 0, len = 0;  // bytes, integer: the record bytes
  };
  std::vector<Run> runs;
  std::vector<Run> copies;  // the key value's record bytes (offset, len)
  int nullrule = 0;         // the key leaves out null values (keyisnull applies)
};
KeyPlan keyplan(const Key& key, const std::vector<Acs>& acs);

// recordmatches and keyfromrecord through the key's plan: the same results.
int planmatches(const KeyPlan& plan, const Key& key, const uint8_t* rec, const std::vector<Acs>& acs,
                const uint8_t* sk, size_t n);
void plankey(const KeyPlan& plan, const uint8_t* rec, uint8_t* out);

}  // namespace recmgr
