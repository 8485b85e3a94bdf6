#pragma once
// The one way rfutil reports a failure: a message that names the file and the
// line or record, carried to main, which prints it and exits non-zero.
#include <stdexcept>
#include <string>

// A failure of a command (exit status 1).
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A command line that does not fit the command (exit status 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
