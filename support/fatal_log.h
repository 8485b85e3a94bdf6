#pragma once
// The error log file "RODODI.OUT": a DOS text file (CR LF line ends) opened
// for appending.
#include <cstdio>

// The error log's name, in the current directory.
constexpr const char* logfilename = "RODODI.OUT";

// Opens the error log for appending; null when it cannot be opened, is a
// symbolic link, or is anything but a regular file.
FILE* logopen();

// Writes text to the log (line feeds become CR LF in the file).
void logwrite(FILE* log, const char* text);
