// The terminal display: ncursesw on the alternate screen showing the cell
// buffer, keys from the keyboard, and at the end the terminal restored with
// the lasting rows and any held error output printed on the normal screen.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <curses.h>

#include <string>

#include "platform/display.h"
#include "platform/lasting.h"
#include "platform/term.h"
#include "platform/video.h"

// ncurses' table of capability names (declared in its <tic.h>, which brings
// the whole terminfo compiler interface along): null when it cannot be built.
struct name_table_entry;
extern "C" const name_table_entry* _nc_get_table(bool termcap);

namespace platform {

namespace {

constexpr int escdelay = 50;  // ms before a lone ESC counts as the ESC key

bool forcefull = false;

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

  // One key from the keyboard.
  int key() override { return termkey(onresize); }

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
    else if (fd > 0) writelasting(fd);
    releasestderr();
  }

 private:
  // The lasting rows as plain text, for an fd that is not a terminal.
  static void writelasting(int fd) {
    std::string text = plainlasting(cells());
    writeall(fd, text.data(), text.size());
  }
};

Terminal terminal;

// Sets ncurses up on the standard streams; false when it cannot.
bool startcurses() {
  SCREEN* s = newterm(nullptr, stdout, stdin);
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

// Headless when no terminal can be used.
int wantheadless() {
  if (!isatty(0) || !isatty(1)) return 1;
  const char* term = getenv("TERM");
  if (!term || !*term || strcmp(term, "dumb") == 0) return 1;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return 1;
  close(tty);
  return 0;
}

// Starts the terminal display, or returns null.
Display* terminaldisplay() {
  savemodes(1);
  catchsignals();
  if (!startcurses()) return nullptr;
  terminal.monochrome = wantmono();
  outinit(terminal.monochrome);
  saverestore(1);
  holdstderr();
  terminal.show();
  return &terminal;
}

}  // namespace platform
