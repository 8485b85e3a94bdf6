#pragma once
// Drives a program on a real terminal: a tmux server of its own (socket
// "-L <unique name>" in the session's temporary directory, no user config),
// TERM=tmux-256color, escape-time 0, remain-on-exit on, 80x25 by default. The
// server ends with the object, or shortly after the test process should that
// die first.
//
//   testcommon::TempDir dir;
//   testcommon::Tmux t;
//   ASSERT_TRUE(t.start(RODAZIR_BIN_DIR "/rodazir", dir.path(), {"LANG=C.UTF-8"}));
//   ASSERT_TRUE(t.waitfor("Main Menu"));
//   t.keys({"Down", "Enter"});          // tmux key names
//   t.type("abc");                      // literal text (UTF-8)
//   t.bytes("\x1b[A");                  // raw bytes, sent as hex
//   std::string plain = t.capture();    // capture-pane -p
//   std::string sgr = t.capture(true);  // capture-pane -p -e (with colours)
//   int status = t.waitexit();          // exit status (128+n after signal n)
//   t.sttybefore() == t.sttyafter();    // stty -g of the pane's tty
//
// The command runs through a small sh script in the session's own temporary
// directory that records `stty -g` before and after the program and its exit
// status, and then keeps the pane open (up to 30 s, until the session ends),
// so the terminal settings and the screen the program left can be examined
// once it has ended. Ctrl-C and Ctrl-\ typed into the pane reach the program
// with their default handling; the wrapper survives them.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/common/tempdir.h"

namespace testcommon {

class Tmux {
 public:
  Tmux();
  ~Tmux();  // kills the server and removes its files
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts `command` (a sh command line) in directory dir with the extra
  // environment entries "NAME=value" (an entry "NAME=" clears NAME, "-NAME"
  // unsets it). Returns false when tmux could not start the session.
  bool start(const std::string& command, const std::string& dir,
             const std::vector<std::string>& env = {}, int width = 80, int height = 25);

  // send-keys with tmux key names ("Up", "Enter", "Escape", "BTab", "C-c" ...).
  void keys(const std::vector<std::string>& names);
  // send-keys -l: literal text.
  void type(const std::string& text);
  // send-keys -H: exact bytes.
  void bytes(const std::string& raw);

  // The visible pane: plain text, or with SGR escape sequences (-e).
  std::string capture(bool escapes = false);
  // Polls the plain capture until it contains text; false at the deadline.
  bool waitfor(const std::string& text, int timeoutms = 30000);
  // Polls until the capture no longer contains text; false at the deadline.
  bool waitgone(const std::string& text, int timeoutms = 30000);

  // Waits for the program to end; its exit status as sh reports it (128+n
  // when ended by signal n), or -1 at the deadline.
  int waitexit(int timeoutms = 30000);
  // 1 until the program has ended.
  int running();
  // Process id of the program itself (the child of the wrapper shell), or -1.
  pid_t programpid(int timeoutms = 30000);
  // Sends a signal to the program; false when it is not found.
  bool signal(int sig);
  // Resizes the window (and so the program's terminal).
  void resize(int width, int height);

  // `stty -g` of the pane's tty just before the program started / just after
  // it ended (empty until recorded).
  std::string sttybefore();
  std::string sttyafter();

  // tmux itself, on this session's socket: runs `tmux -L sock args...` and
  // returns its standard output.
  std::string tmux(const std::vector<std::string>& args);
  const std::string& socket() const { return sock; }

 private:
  std::string sock;
  TempDir files;
  bool started = false;
};

}  // namespace testcommon
