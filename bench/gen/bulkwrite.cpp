// One transaction per record file: the record manager keeps every insert of
// the transaction in one SQLite transaction, so a file of 400,000 records is
// written without a commit per record.
#include "bench/gen/bulkwrite.h"

#include <stdexcept>
#include <vector>

#include "recmgr/codes.h"

namespace pqgen {
namespace {

// Throws when a record manager call failed.
void check(int status, const char* what, const std::string& path) {
  if (status != recmgr::stok)
    throw std::runtime_error(std::string(what) + " " + path + ": status " +
                             std::to_string(status));
}

}  // namespace

// Opens the file and begins the transaction.
BulkFile::BulkFile(const std::string& path) : path_(path) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  uint16_t len = 0;
  check(recmgr::call(recmgr::opopen, pos_, nullptr, &len, name.data(), int(name.size()), 0),
        "open", path);
  open_ = true;
  check(recmgr::call(recmgr::opbegin, nullptr, nullptr, nullptr, nullptr, 0, 0), "begin on",
        path);
  intxn_ = true;
}

// Aborts an unfinished transaction and closes the file.
BulkFile::~BulkFile() {
  if (intxn_) recmgr::call(recmgr::opabort, nullptr, nullptr, nullptr, nullptr, 0, 0);
  if (open_) recmgr::call(recmgr::opclose, pos_, nullptr, nullptr, nullptr, 0, 0);
}

void BulkFile::insert(const void* record, uint16_t length) {
  std::vector<uint8_t> data(static_cast<const uint8_t*>(record),
                            static_cast<const uint8_t*>(record) + length);
  uint8_t key[255] = {};
  uint16_t len = length;
  check(recmgr::call(recmgr::opinsert, pos_, data.data(), &len, key, sizeof key, 0),
        "insert into", path_);
  count_++;
}

long BulkFile::commit() {
  intxn_ = false;
  check(recmgr::call(recmgr::opend, nullptr, nullptr, nullptr, nullptr, 0, 0), "end on", path_);
  return count_;
}

}  // namespace pqgen
