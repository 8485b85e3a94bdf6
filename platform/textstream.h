#pragma once
// A stdio stream over a file descriptor that stores line feeds as CR LF
// (text mode) and, when given one, waits for a child process at close.
#include <sys/types.h>

#include <cstdio>

namespace platform {

// A stream on fd for mode ("r", "w", "a", with "+" for both). With text set,
// writes turn LF into CR LF and reads turn CR LF into LF and end at Ctrl-Z.
// With child > 0, fclose waits for that process and fails unless it ended
// with status 0. Returns null (fd closed) when the stream cannot be made.
FILE* fdstream(int fd, const char* mode, bool text, pid_t child);

// A writing stream on fd, a copy of standard output, for a program run as a
// filter: when its reader has gone (a closed pipe: `rodazir ... | head`) the
// program ends as SIGPIPE ends any filter, with no message and status 128 +
// SIGPIPE, instead of a write error.
FILE* outputstream(int fd, bool text);

// The stream buffer of a writing stream made here (fdstream, outputstream):
// the bytes not yet written (__fpending) start at its first byte. Null for
// any other stream, or one that keeps stdio's own buffer.
const char* streambuffer(FILE* stream);

}  // namespace platform
