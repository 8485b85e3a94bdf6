#pragma once
// Makes a directory the current one until the guard goes out of scope (for
// the lookups that read files of the current directory).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

class CwdGuard {
 public:
  // Enters dir; ok() tells whether that worked.
  explicit CwdGuard(const std::string& dir) : old_(std::filesystem::current_path().string()) {
    ok_ = chdir(dir.c_str()) == 0;
  }
  // Goes back to the directory of before.
  ~CwdGuard() {
    if (chdir(old_.c_str()) != 0) std::perror("chdir");
  }
  CwdGuard(const CwdGuard&) = delete;
  CwdGuard& operator=(const CwdGuard&) = delete;
  // 1 when the directory was entered.
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};
