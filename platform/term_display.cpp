// The terminal display: ncursesw on the alternate screen showing the cell
// buffer, keys from the keyboard, and at the end the terminal restored with
// the lasting rows and any held error output printed on the normal screen.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>

#include <new>
#include <string>

#include "platform/display.h"
#include "platform/lasting.h"
#include "platform/term.h"
#include "platform/pc.h"
#include "termtext/visible.h"

#include <term.h>  // setupterm, after the headers whose names it would define as macros

// ncurses' table of capability names (declared in its <tic.h>, which brings
// the whole terminfo compiler interface along): null when it cannot be built.
struct name_table_entry;
extern "C" const name_table_entry* _nc_get_table(bool termcap);

namespace platform {

namespace {

constexpr int escdelay = 50;  // ms before a lone ESC counts as the ESC key

bool forcefull = false;

// The entries tried, in this order, when TERM names one terminfo lacks.
constexpr const char* fallbacks[] = {"xterm-256color", "xterm", "vt100"};

// Set-up also runs out of memory (and must then fall back quietly), so what
// it keeps is in fixed buffers and the notices' texts are built only when due.
char usedtype[64];  // the terminfo entry in use
std::string fallbacknotice;  // the line saying a fallback entry is used

// A resize: everything is drawn again at the next show.
void onresize() {
  forcefull = true;
  clearok(curscr, TRUE);
  int col, row;
  cursorpos(&col, &row);
  outshow(cells(), col, row, true);
  forcefull = false;
}

// 1 when colours are off: fewer than 8 colours, or NO_COLOR set and not empty.
int wantmono() {
  const char* nocolor = getenv("NO_COLOR");
  if (nocolor && *nocolor) return 1;
  char colors[] = "colors";
  return !has_colors() || tigetnum(colors) < 8 ? 1 : 0;
}

// True when the keyboard is gone (hung up or closed): its last answer ends
// the wait for a key even while the window is too small.
bool inputgone() {
  pollfd p = {0, POLLIN, 0};
  return poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

class Terminal : public Display {
 public:
  int monochrome = 0;

  // Draws what changed.
  void show() override {
    int col, row;
    cursorpos(&col, &row);
    outshow(cells(), col, row, forcefull);
    forcefull = false;
  }

  // One key from the keyboard. Keys typed while the window is too small are
  // dropped: the screens they would act on are not shown.
  int key() override {
    for (;;) {
      int k = termkey(onresize);
      if (!outtoosmall() || inputgone()) return k;
    }
  }

  // The terminal's bell.
  void beep() override { ::beep(); }

  // The cursor shape, shown at the next show.
  void shape(int s) override {
    outshape(s);
    show();
  }

  // 7 for a terminal without colours, 3 otherwise.
  int mode() override { return monochrome ? 7 : 3; }

  // Leaves the screen: restore, lasting rows, held error output.
  void end(int fd) override {
    restoreterminal();
    if (fd == 2) fd = errorfd();
    if (fd > 0 && isatty(fd)) outlasting(cells(), fd);
    else if (fd > 0) writelasting(fd, cells());
    releasestderr();
  }
};

Terminal terminal;

// The program's name as a terminal may show it.
std::string progname() { return termtext::visible(program_invocation_short_name); }

// One line on standard error, now.
void say(const std::string& line) {
  std::string text = progname() + ": " + line + "\n";
  writeall(2, text.data(), text.size());
}

// Keeps the name of the entry in use.
void setusedtype(const char* type) {
  snprintf(usedtype, sizeof usedtype, "%s", type ? type : "");
}

// True when terminfo has no usable entry of that name (none, or a generic
// one such as "unknown"); false when it has one, or could not tell.
bool unknowntype(const char* term) {
  int err = 1;
  TERMINAL* before = cur_term;
  if (setupterm(term, 1, &err) == OK) {
    TERMINAL* probe = cur_term;
    set_curterm(before);
    del_curterm(probe);
    return false;
  }
  return err == 0;
}

// ncurses on the standard streams for TERM. When terminfo lacks TERM, the
// first fallback entry that sets up, with its notice left in fallbacknotice;
// when none does, one line and the end with status 1. Null when TERM's own
// entry exists but cannot be set up (no memory): the headless display then.
SCREEN* openscreen() {
  const char* term = getenv("TERM");
  errno = 0;
  if (SCREEN* s = newterm(term, stdout, stdin)) {
    setusedtype(term);
    return s;
  }
  // Out of memory: no probing that would take more (the headless display).
  if (errno == ENOMEM || !unknowntype(term)) return nullptr;
  try {
    std::string shown = termtext::visible(term ? term : "");
    std::string tried;
    for (const char* type : fallbacks) {
      if (SCREEN* s = newterm(type, stdout, stdin)) {
        setusedtype(type);
        fallbacknotice =
            "no usable terminfo entry for TERM=" + shown + "; " + type + " used instead";
        return s;
      }
      tried += std::string(tried.empty() ? "" : ", ") + type;
    }
    say("cannot set up the terminal: no usable terminfo entry for TERM=" + shown + ", nor for " +
        tried);
  } catch (const std::bad_alloc&) {
    return nullptr;  // out of memory after all: the headless display
  }
  std::exit(1);
}

// Sets ncurses up on the standard streams; false when it cannot.
bool startcurses() {
  SCREEN* s = openscreen();
  if (!s) return false;
  // Capabilities looked up by name (tigetnum, tigetstr) go through a name
  // table that ncurses allocates on the first lookup, and the lookup does not
  // check that allocation: short of memory it crashes. Build it now, and take
  // a terminal without it as one that cannot be used.
  if (!_nc_get_table(false)) {
    endwin();
    delscreen(s);
    return false;
  }
  set_term(s);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(escdelay);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  return true;
}

}  // namespace

int wantheadless() {
  if (!isatty(0) || !isatty(1)) return 1;
  const char* term = getenv("TERM");
  if (!term || !*term || strcmp(term, "dumb") == 0) return 1;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return 1;
  close(tty);
  return 0;
}

Display* terminaldisplay() {
  savemodes(1);
  catchsignals();
  if (!startcurses()) return nullptr;
  terminal.monochrome = wantmono();
  outinit(terminal.monochrome);
  saverestore(1);
  holdstderr();
  // Held with the rest of standard error: printed once the screen is left.
  if (!fallbacknotice.empty()) say(fallbacknotice);
  terminal.show();
  return &terminal;
}

const char* termtype() { return usedtype; }

// The terminal the menus cannot use (TERM unset, empty or "dumb", or no
// controlling terminal) when standard input and output are one: its line.
int nomenusterminal() {
  if (!isatty(0) || !isatty(1) || !wantheadless()) return 0;
  const char* term = getenv("TERM");
  const char* why = term && strcmp(term, "dumb") == 0 ? "TERM=dumb"
                    : !term || !*term                  ? "TERM is not set"
                                                       : "no controlling terminal";
  try {
    std::string name = progname();
    say(std::string("the menus need a cursor-addressable terminal (") + why +
        "); for reports from the command line see " + name + " /? or " + name + " --help");
  } catch (const std::bad_alloc&) {
    // Out of memory: the status alone tells.
  }
  return 1;
}

}  // namespace platform
