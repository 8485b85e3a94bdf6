#pragma once
// Shared ground of the fuzz targets: a private working directory, the
// headless display, and a fatal-error path that comes back to the target
// instead of ending the process (a fatal message is a correct answer to bad
// input; only crashes, hangs and sanitizer reports are findings).
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Thrown by the fatal path once its box and log entry are done.
struct FatalExit {};

// Makes and enters a fresh working directory (corpus paths given to a
// target must therefore be absolute, as tests/fuzz/run gives them), starts the headless display
// and routes the fatal path to FatalExit. Safe to call more than once.
void setup();

// The working directory made by setup().
const std::string& workdir();

// Runs fn; a fatal error inside it is caught, the fatal state and the error
// log are reset. Returns 1 when fn ran to its end, 0 after a fatal error.
int guarded(void (*fn)(void*), void* arg);

// Writes bytes to name in the working directory and returns its full path.
std::string writefile(const char* name, const uint8_t* data, size_t size);

// Closes every stream and descriptor of this process open on path (a parser
// that a fatal error ends leaves its file open: the program ends there, the
// target goes on).
void closeleaked(const std::string& path);

}  // namespace fuzzing
