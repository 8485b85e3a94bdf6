#pragma once
// DOS-style file streams: the report files, the error log and the printer.
#include <cstdio>

// fopen for the program's DOS-style streams.
//  - Text modes (no "b": "w", "wt", "a", "at", "r", "rt", with or without
//    "+"): every line feed written is stored as CR LF; reading turns CR LF
//    back into a line feed and stops at a Ctrl-Z. All other bytes pass
//    unchanged (CP437 stays CP437).
//  - Binary modes ("wb", "rb" ...): plain fopen.
//  - The name "PRN" (any case, with or without a trailing colon) opens the
//    printer: a pipe to the `lp` command found on PATH, started without a
//    shell (PRINTER and LPDEST pick the queue, as lp itself reads them).
//    Returns null when lp cannot be found or started. fclose closes the pipe,
//    waits for lp and returns EOF when lp did not end with status 0.
// Returns null with errno set when the file cannot be opened.
FILE* dosfopen(const char* name, const char* mode);

// 1 when the name is the printer device "PRN" (any case, optional colon).
int isprinter(const char* name);
