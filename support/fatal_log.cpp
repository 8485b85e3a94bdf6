// The error log file "RODODI.OUT", written in DOS text form.
#include "support/fatal_log.h"

#include "platform/dosfile.h"

// Opens the error log for appending in text mode (the DOS stream writes each
// line feed as CR LF).
FILE* logopen() { return dosfopen(logfilename, "at"); }

void logwrite(FILE* log, const char* text) { std::fputs(text, log); }
