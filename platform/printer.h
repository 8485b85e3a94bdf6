#pragma once
// The printer: the system's default print queue, reached through `lp`.
#include <cstdio>

// Opens a write stream to a new `lp` process found on PATH (no shell; its
// standard output goes to /dev/null, its standard error stays ours). In text
// mode (no "b" in mode) line feeds are sent as CR LF. Returns null when lp
// cannot be found or started. fclose on the stream closes the pipe, waits
// for lp and returns EOF unless lp ended with status 0.
FILE* printeropen(const char* mode);
