#pragma once
// The printer: a job on a queue of the system's print spooler (CUPS), sent
// through libcups. What the job holds depends on the queue:
//  - a raw queue (one without a driver, which passes the bytes to the device
//    unchanged: the spooler names its make and model "Local Raw Printer")
//    gets the board's bytes, code page 437 with CR LF line ends in text mode,
//    typed application/vnd.cups-raw;
//  - any other queue (a driver, a PDF filter, a driverless printer) gets the
//    text in UTF-8 with the PC's glyphs and LF line ends, the bytes
//    cp437utf8text() makes, typed text/plain;charset=utf-8, so that no stored
//    byte can change how the spooler types the document.
#include <cstdio>
#include <string>

namespace platform {

// What the printer's job holds.
enum class PrintForm {
  byqueue,  // as the queue takes it (above)
  board,    // the board's bytes whatever the queue
  utf8,     // the UTF-8 text whatever the queue
};

// The queue and the form of the printer opened next: queue empty for the
// default destination as lp finds it (LPDEST, PRINTER, lpoptions, the
// spooler's default). Until called: the default queue, by queue.
void printerchoice(const std::string& queue, PrintForm form);

// Why the printer did not print: the queue named (empty when none could be
// named, e.g. no default queue) and the reason in one line, with the
// spooler's own words where it gives them (controls made visible).
struct PrinterFailure {
  std::string queue;
  std::string reason;
};

}  // namespace platform

// Starts a job on the chosen queue (platform::printerchoice): refused (null, printerfailure() set)
// when the spooler cannot be reached, the queue does not exist or there is
// no default one, the queue is stopped or not accepting jobs, or the spooler
// refuses the job. In text mode (no "b" in mode) the board's bytes get CR LF
// line ends. fclose sends the end of the document, then waits until the job
// is completed: it returns EOF (printerfailure() set, the job cancelled)
// when the spooler did not take the whole document, or the job was aborted,
// cancelled, stopped or held, or the queue stopped while the job waited. A
// write that the spooler does not take fails the stream (ferror) with
// printerfailure() set.
FILE* printeropen(const char* mode);

namespace platform {

// The last failure of a printer open, write or close (empty reason: none).
const PrinterFailure& printerfailure();

// 1 when fp is a stream opened by printeropen and not yet closed.
int isprinterstream(FILE* fp);

}  // namespace platform
