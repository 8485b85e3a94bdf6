#pragma once
// The error log file "RODODI.OUT": a DOS text file (CR LF line ends) opened
// for appending.
#include <cstdio>

// The error log's name, in the current directory.
constexpr const char* logfilename = "RODODI.OUT";

// Opens the error log for appending; null when it cannot be opened, is a
// symbolic link, or is anything but a regular file.
FILE* logopen();

// Appends one entry (a line end, date, time, message, line end) to the log;
// false when the log cannot be opened. The entry then goes to standard error
// after a line that says so, its bytes shown visibly (while the terminal
// display is up, standard error is held and shown after it); out of memory
// (the path also serves the memory notice) every byte outside printable ASCII
// becomes '?' instead.
bool logfatal(const char* message);
