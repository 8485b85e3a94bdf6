#pragma once
// Key orders of a legacy file, which stores none the engine can search: per
// key, the sort image (collate.h) and position of each record the null rule
// keeps, sorted as the engine's index is (image, then the place in the file's
// duplicate chain, then position). Built by one pass over the data pages for
// all the keys asked at once, searched as the engine's lookup statements
// search the index; Stat's distinct value counts beside them.
//
// Room: the images are kept front coded (each after the bytes it shares
// with the one before it) in blocks of a few entries, each block beginning
// with a whole image, so an order of sorted, padded images such as a name,
// a User-ID and a number takes a few bytes per record besides its position.
// The pass sorts the records of a bounded chunk at a time into front-coded
// runs and merges the runs at its end, so no whole image of every record is
// held at once.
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

// One key's order: per entry the record's position (and its place in its
// duplicate chain when the file keeps chains), the images front coded.
struct Order {
  static constexpr uint32_t block = 32;  // entries per block of images
  std::vector<uint32_t> pos;     // the record's position, per entry
  std::vector<uint32_t> rank;    // place in its duplicate chain; empty without chains
  // Or, when every chain holds all the records of its value (ranks 0, 1, ...
  // along each run of equal images), only where each run begins.
  std::vector<uint32_t> firsts;
  std::vector<uint8_t> codes;    // the front-coded images
  std::vector<uint32_t> starts;  // per block, where its first image begins in codes
  uint32_t unique = 0;
  int dups = 0;
  size_t size() const { return pos.size(); }
};

// Per key of a file, its order, null until built.
using Orders = std::vector<std::unique_ptr<Order>>;

// The image of entry i into out.
void imageat(const Order& o, size_t i, std::string& out);

// Reads the images of an order one entry after another from entry i.
class ImageWalk {
 public:
  ImageWalk(const Order& o, size_t i);
  // The image of the current entry (valid until next()).
  const std::string& image() const { return img; }
  size_t index() const { return at; }
  // Moves to the next entry; 0 past the last.
  int next();

 private:
  const Order& o;
  size_t at = 0, off = 0;  // entry, and where its successor's code begins
  std::string img;
};

// The sequence number entry i stands at among equal images.
int64_t seqof(const Order& o, size_t i);

// Byte order of two images (memcmp, then length), as the engine's index keeps them.
int cmpimage(const uint8_t* a, size_t an, const uint8_t* b, size_t bn);

// Builds the orders of the keys in want into orders[k] by one pass of rd over
// the data pages; expect is the likely number of records. Returns the status
// of want[0]: stok, or stio with its reason kept for damagereason(). Another
// key whose order cannot be built (a broken chain, a unique key's value met
// twice) is left unbuilt.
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
