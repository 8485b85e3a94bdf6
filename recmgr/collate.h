#pragma once
// Sort images of key values: byte strings whose plain byte order (memcmp, then
// length) is the record manager's collation for the key's segment types.
#include <cstdint>
#include <string>

#include "recmgr/layout.h"

namespace recmgr {

// Appends the sort image of a key value (its segments' bytes concatenated in
// segment order, key.len bytes) to out.
void keyimage(const Key& key, const uint8_t* value, const Acs* acs, std::string& out);

// Copies the key value of a record (key.len bytes) into out.
void keyfromrecord(const Key& key, const uint8_t* rec, uint8_t* out);

// 1 when the record is left out of the key's index by its null-key rule.
int keyisnull(const Key& key, const uint8_t* rec);

}  // namespace recmgr
