#pragma once
// The report destination and its output operations: every report line goes to
// the console window, and also to the printer or file stream when one is chosen.
#include <cstdint>
#include <cstdio>

// The report destination (one instance, `rout`).
struct ReportOut {
  int16_t tofile;    // 1: rprintf also writes to the stream
  int16_t lines;     // lines per page: paging threshold of interactive reports
  int16_t count;     // lines written since the last paging prompt
  FILE* stream;      // printer or file stream when tofile is 1
  char filename[49]; // report file name; empty for the screen
  char devname[15];  // name typed in the file name dialog, or "PRN"
};

extern ReportOut rout;

// Formats a report line; writes it to the stream when tofile is 1, and always
// prints it on the console. Lines of any length are written whole.
int rprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Paging prompt on the frame's bottom border (endflag 1: end of report);
// returns 0 when ESC was pressed, else 1.
int16_t rpause(int16_t endflag);

// Number of paging prompts shown since the program started: records read
// before a prompt may have changed by the time it is answered.
uint32_t rwaits();

// What a report prints, item by item, for the renderings other than the text
// (app/reportdata.cpp). Each call finds its record in the buffers
// (appstate.h) as the report is about to print it.
struct ReportSink {
  virtual ~ReportSink() = default;
  // A tallied question (question buffer) and its total; when the total is not
  // 0 the counts are in tallybuf.
  virtual void tallied(int16_t total) = 0;
  // A questionnaire's question that is not tallied (question buffer).
  virtual void plain() = 0;
  // One line of a summary's answer listing (answer buffer) for question number.
  virtual void listed(int16_t number) = 0;
  // One answer of a user report (question buffer), text as printed.
  virtual void answered(const char* text) = 0;
};

// The sink the reports tell what they print, or null (the default).
void rsetsink(ReportSink* sink);
ReportSink* rsink();

// Writes the date and time line ("MM/DD/YYYY HH:MM:SS") to the stream.
void rstamp();

// Flushes the report stream; when a write to it has failed (a full disk), the
// program ends through the fatal path with a message naming the file. A
// printer's job that failed is not fatal: it is closed, rprinterlost()
// turns 1 and the report goes on on the screen only.
void rflush();

// Closes the report stream (standard output is only flushed), with the same
// check as rflush; closing the printer's stream waits for its job.
void rclose();

// 1 when the printer's last job was not printed (the reason in
// platform::printerfailure()); 0 again once a new printer stream is set.
int rprinterlost();

// Ends a report written to a report file (ropenfile): its stream is closed
// and the file replaced, the report goes to no stream. Nothing for the
// printer or the screen.
void rfinish();

// Makes stream the report stream, closing the one it replaces unless that is
// standard output or the same stream (a printer's job that fails there
// counts for rprinterlost).
void rsetstream(FILE* stream);

// Opens a report stream with mode "wt" (CR LF line ends; "PRN" is the printer);
// null when it cannot be opened.
FILE* ropen(const char* name);

// Opens a report file for writing, text ("wt", CR LF line ends) or binary.
// A regular file or a new name is written beside it and replaces it only when
// its stream is closed (rclose, or rsetstream with another stream) with every
// write done; until then, and when the run ends any other way, the old file
// stays as it was. A link, device or FIFO is written in place, opened without
// waiting. Null with errno set when it cannot be opened.
FILE* ropenfile(const char* name, bool binary);
