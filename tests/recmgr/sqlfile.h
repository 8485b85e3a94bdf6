#pragma once
// Running SQL on a record file of the engine's form through a connection of
// its own: how tests plant damage below the engine.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace rmtest {

// Runs text on the file at path; a failure to open or run it fails the test.
inline void sqlonfile(const std::string& path, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

}  // namespace rmtest
