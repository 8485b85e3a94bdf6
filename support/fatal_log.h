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

// Room for an entry's stamp: a line end, the date, the time and a space.
constexpr int logstampsize = 32;

// Writes the stamp that begins an entry, for now, into stamp.
void logstamp(char* stamp);

// Writes one entry (stamp, message, line end) to the log and closes it.
void logentry(FILE* log, const char* stamp, const char* message);

// Writes an entry that could not be logged to standard error, after a line
// that says so, its bytes shown visibly (while the terminal display is up,
// standard error is held and shown after it). Out of memory (the path also
// serves the memory notice) every byte outside printable ASCII becomes '?'
// instead. stamp is given without its line end.
void logfailed(const char* stamp, const char* message);
