#pragma once
// Runs a piece of the record-file layer in a child process inside a
// directory, so that the fatal path (error log, exit code) can be watched.
#include <functional>
#include <string>

struct ChildResult {
  int code = -1;       // exit code, or 128 + signal
  std::string log;     // RODODI.OUT written in the directory
};

// Forks, changes to dir, runs body and exits 0 if it returns.
ChildResult runchild(const std::string& dir, const std::function<void()>& body);
