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
//    printer: a job on a print queue (printeropen, platform/printer.h).
//    Returns null when the queue cannot take a job; fclose waits for the job
//    and returns EOF when it was not printed.
// Returns null with errno set when the file cannot be opened.
FILE* dosfopen(const char* name, const char* mode);

// 1 when the name is the printer device "PRN" (any case, optional colon).
int isprinter(const char* name);
