#pragma once
// Running the fatalprobe program, and what its runs are checked with.
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/process.h"

namespace fatalprobe {

inline const std::string probe = RODAZIR_BIN_DIR "/fatalprobe";

// A log entry's date and time, as a regular expression.
inline const std::string stamp =
    R"(\d\d-(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)-\d\d \d\d:\d\d:\d\d)";

// Runs the probe in dir with the given arguments (no terminal, empty input).
inline testcommon::ProcessResult runprobe(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), probe);
  return testcommon::runprocess(args, dir, "", {"-TERM"});
}

// The lines of a text.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace fatalprobe
