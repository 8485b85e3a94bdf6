// The fatal path of the text screen, shared by fatalf and memfail: box, log,
// exit.
#include "fatalbox/fatalbox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "fatalbox/errorbox.h"
#include "platform/lasting.h"
#include "platform/pc.h"
#include "screen/cells.h"
#include "screen/console.h"
#include "support/datetime.h"
#include "support/fatal.h"
#include "support/fatal_log.h"
#include "support/keyboard.h"

namespace {
constexpr const char* unexpected = "\n\nUnexpected exit, no recovery method supplied...\n";
constexpr uint8_t boxattr = 0x4F, frameattr = 0x4E, blinkbit = 0x80;

int secondstage = 1;
int16_t savedx = 0, savedy = 0;

// Remembers where the fatal output stands, for a nested error to go on from.
void savecursor() {
  savedx = curx();
  savedy = cury();
}

// A fatal error while one is being shown: the reboot request, exit 80.
[[noreturn]] void nestedexit() {
  setwindow(nullptr, 12, 10, 70, 14, 0);
  locate(savedx, savedy);
  setattr(frameattr);
  scrprintf("\n         \x10\x10\x10 YOU SHOULD REBOOT YOUR COMPUTER \x11\x11\x11\n");
  locate(0, 23);
  std::exit(80);
}

// Common start of both paths; takes the nested path on a second entry.
void entry() {
  platform::lastingto(2);
  cursorset(1);
  if (++fatalcount >= 2) nestedexit();
}

// Logs the message, or says in the box that the log cannot be opened (the
// entry then goes to standard error).
void writelog(const char* msg) {
  if (!logfatal(msg)) scrprintf("(Can't open RODODI.OUT)\n");
}

// The second stage after the first fatalf: checks the log reopens, then the
// blinking "One moment please..." while loghook runs.
void secondlog() {
  FILE* log = logopen();
  if (!log) {
    scrprintf("(Can't re-open RODODI.OUT)\n");
  } else {
    std::fflush(log);
    std::fclose(log);
  }
  savecursor();
  // The console's attribute is still the one fatalbox set (nothing between
  // has changed it): blink it for the notice, then take the blink off again.
  setattr(boxattr | blinkbit);
  scrprintf("                One moment please...");
  loghook(logfilename);
  setattr(boxattr);
  scrprintf("\r%36s\r", "");
  savecursor();
}

// Draws the box, shows date, time and message, and logs the message.
void fatallog(const char* msg, int blink) {
  fatalbox(blink);
  scrprintf("%s %s\n", datestamp(today()), timetext(now()));
  scrprintf("%s", msg);
  scrprintf("\n");
  savecursor();
  writelog(msg);
  if (fatalcount == 1 && secondstage) secondlog();
}

// The end of both paths: the closing line, the box printed, and exit 90.
// Where the box is printed as plain text (headless, or standard error no
// terminal: a cron mail, a log), one line after it gives the message and the
// status for a reader or a search to take in at once.
[[noreturn]] void finalexit(const char* message) {
  scrprintf("%s", unexpected);
  locate(0, 23);
  platform::finish();
  if (platform::headless() || !isatty(2)) platform::writeplainline(2, "rodazir: ", message, " (status 90)");
  std::exit(90);
}

// fatalf's message: shown and logged, exit 90.
void boxfatal(const char* message) {
  entry();
  fatallog(message, 1);
  savecursor();
  cursorset(1);
  finalexit(message);
}

// The out-of-memory notice: shown and logged without blinking, waits for a
// key, exits with 90. The headless display shows nothing before the program
// ends, so there it does not wait: the notice goes to standard error with the
// exit at once, instead of after a wait for a key nobody is seen asking for
// (a terminal too short of memory for the terminal display falls back to it).
void boxmemory(const char* message) {
  entry();
  secondstage = 0;
  fatallog(message, 0);
  scrprintf("Please either reduce your memory requirements\n");
  scrprintf("or install more memory, and try again.\n");
  setattr(frameattr);
  scrprintf("    << Press any key to proceed >>");
  if (!platform::headless()) getkey();
  savecursor();
  finalexit(message);
}
}  // namespace

void usefatalbox() { setfatalpath({boxfatal, boxmemory}); }
