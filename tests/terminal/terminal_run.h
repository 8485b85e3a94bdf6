#pragma once
// One program run on a real terminal (tmux) with everything it wrote to the
// terminal captured byte for byte (pipe-pane from before its first byte), and
// what a hostile byte could change there: the pane's title, tmux's paste
// buffers (set-clipboard on, so OSC 52 would create one) and the input queue
// of the pane's tty (where a terminal's answer to a query would be "typed").
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/common/tempdir.h"
#include "tests/common/tmux.h"

namespace termtest {

// The line a run's wrapper prints after the command (TerminalRun::settled).
constexpr const char* endmark = "terminal-run-ended";

// The title every pane starts with; a program must leave it so.
constexpr const char* cleantitle = "clean-title";

class TerminalRun {
 public:
  // Starts the sh command line in dir with the environment entries (as
  // testcommon::Tmux::start) on a width x height terminal; the command
  // itself starts only once the capture runs. False when tmux failed.
  bool start(const std::string& command, const std::string& dir,
             const std::vector<std::string>& env, int width = 80, int height = 25);

  // Once the command has ended: polls until the terminal has taken in
  // everything it wrote (its title, buffers and answers to queries set) and
  // the capture of raw() holds it all; false at the deadline.
  bool settled(int timeoutms = 30000);

  // Everything written to the terminal so far.
  std::string raw();
  // The visible pane with wrapped lines joined.
  std::string joined();
  // Polls until the pane shows text; false at the deadline.
  bool waitfor(const std::string& text, int timeoutms = 30000) { return t.waitfor(text, timeoutms); }
  // Polls until the program has read every byte typed so far and waits again.
  bool waitdrained(int timeoutms = 30000);

  // The pane's title, the names of tmux's paste buffers, and the number of
  // bytes waiting in the pane tty's input queue.
  std::string title();
  std::string buffers();
  int pendinginput();
  // Once the program has ended: the bytes typed into the terminal's input
  // line meanwhile (a query's answer), found by ending the line with Enter
  // (the queue counts whole lines only) and reading the queue's length.
  int typedafterend();

  testcommon::Tmux t;

 private:
  testcommon::TempDir files;
  std::string tty;
  long switches();  // the program's voluntary context switches
  long lastswitches = -1;
};

// The escape sequences a terminal acts on that occur in raw, each named once
// ("OSC", "CSI query n", "C1 155", "padding $<"). Only the ones the display
// itself never writes are looked for: OSC (title, clipboard), DCS and the
// like, device status and other queries, C1 controls and terminfo padding
// left as text. The bytes are read as the test terminal (tmux, UTF-8) reads
// them: C1 is U+0080 to U+009F, or such a byte outside a UTF-8 sequence.
std::vector<std::string> foreignsequences(const std::string& raw);

}  // namespace termtest
