#pragma once
// Key orders of a legacy file, which stores none the engine can search: per
// key, the sort image (collate.h) and position of each record the null rule
// keeps, sorted as the engine's index is (image, then the place in the file's
// duplicate chain, then position). Built by one pass over the data pages,
// searched as the engine's lookup statements search the index; Stat's
// distinct value counts beside them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recmgr/layout.h"
#include "recmgr/store.h"

namespace legacy {
class Reader;
}

namespace recmgr {

// One key's order: the images in one block, each after its u16 length (equal
// images of a key with duplicates kept once), and one entry per record.
struct Order {
  struct Ent {
    uint32_t off;   // the image's length at arena[off], its bytes after it
    uint32_t pos;   // the record's position
    uint32_t rank;  // place in its duplicate chain (0 without chains)
  };
  std::vector<uint8_t> arena;
  std::vector<Ent> ents;
  uint32_t unique = 0;
  int dups = 0;
};

// Per key of a file, its order, null until built.
using Orders = std::vector<std::unique_ptr<Order>>;

// The image of an entry and its length.
const uint8_t* image(const Order& o, const Order::Ent& e);
size_t imglen(const Order& o, const Order::Ent& e);

// The sequence number an entry stands at among equal images.
int64_t seqof(const Order& o, const Order::Ent& e);

// Byte order of two images (memcmp, then length), as the engine's index keeps them.
int cmpimage(const uint8_t* a, size_t an, const uint8_t* b, size_t bn);

// Builds the orders of the keys in want into orders[k] by one pass of rd over
// the data pages; expect is the likely number of records. Returns stok, or
// stio with its reason kept for damagereason().
int buildorders(legacy::Reader& rd, const FileDef& def, const std::vector<int>& want, size_t expect,
                Orders& orders);

// Index of the entry a lookup statement (sqequal ... sqlast) finds for image
// sk and sequence seq; -1 when none.
int64_t search(const Order& o, StmtId kind, const std::string& sk, int64_t seq);

// The distinct value count of every key into unique: from its order when it
// is built; the record count for a key without duplicates and without a null
// rule; else from one pass for all other keys that keeps only a digest of
// each image (no order is built). Returns stok, or stio as buildorders does.
int countunique(legacy::Reader& rd, const FileDef& def, const Orders& orders, size_t expect,
                std::vector<uint32_t>& unique);

}  // namespace recmgr
