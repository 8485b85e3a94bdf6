#pragma once
// Writing one record file through the record manager's bulk path: the file is
// opened, every record inserted inside one transaction, and closed.
#include <cstdint>
#include <string>

#include "recmgr/recmgr.h"

namespace pqgen {

class BulkFile {
 public:
  // Opens the record file at path and begins a transaction; throws on failure.
  explicit BulkFile(const std::string& path);
  // Ends the transaction (when commit() was not called) and closes the file.
  ~BulkFile();
  BulkFile(const BulkFile&) = delete;
  BulkFile& operator=(const BulkFile&) = delete;

  // Inserts one record; throws on any status but 0.
  void insert(const void* record, uint16_t length);
  // Ends the transaction; throws when it fails. Returns the records inserted.
  long commit();

 private:
  std::string path_;
  uint8_t pos_[recmgr::posblocksize] = {};
  bool open_ = false, intxn_ = false;
  long count_ = 0;
};

}  // namespace pqgen
