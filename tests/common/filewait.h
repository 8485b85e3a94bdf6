// Waiting for a file to hold some text, on the file system's own notice of
// each change (inotify) rather than by looking at intervals.
#pragma once

#include <cstddef>
#include <string>

namespace testcommon {

// Waits until the file at path (which may not exist yet) holds text at or
// after byte offset from; false at the deadline.
bool waitfilefor(const std::string& path, const std::string& text, size_t from = 0, int timeoutms = 30000);

}  // namespace testcommon
