// rodazir across terminal types, locales and window sizes on a real terminal
// (tmux): start, one pick list, one report page and the end, with every byte
// written to the terminal checked for controls that came from the data, the
// terminal settings restored, and the notices of unknown, dumb and missing
// terminal types and of too small a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terminal/terminal_data.h"
#include "tests/terminal/terminal_run.h"

namespace {

using termtest::TerminalRun;

const std::string rodazir = RODAZIR_BIN_DIR "/rodazir";
constexpr const char* menutitle = "Polls and Questionnaires Report Generator";
constexpr const char* pageprompt = "<< Hit Any Key to Continue or ESC to abort >>";

struct TermCase {
  const char* name;   // the test's name
  const char* term;   // the TERM entry ("-TERM" unsets it)
  bool menus;         // the menus are drawn (else the headless display)
  const char* notice; // a line the run must leave on the terminal, or null
};

const TermCase termcases[] = {
    {"xterm256color", "TERM=xterm-256color", true, nullptr},
    {"xterm", "TERM=xterm", true, nullptr},
    {"screen", "TERM=screen", true, nullptr},
    {"tmux256color", "TERM=tmux-256color", true, nullptr},
    {"vt100", "TERM=vt100", true, nullptr},
    {"vt220", "TERM=vt220", true, nullptr},
    {"linux", "TERM=linux", true, nullptr},
    {"unknown", "TERM=rodazir-no-such-terminal", true,
     "rodazir: no usable terminfo entry for TERM=rodazir-no-such-terminal; xterm-256color used "
     "instead"},
    {"dumb", "TERM=dumb", false,
     "rodazir: the menus need a cursor-addressable terminal (TERM=dumb); for reports from the "
     "command line see rodazir /? or rodazir --help"},
    {"unset", "-TERM", false,
     "rodazir: the menus need a cursor-addressable terminal (TERM is not set); for reports from "
     "the command line see rodazir /? or rodazir --help"},
};

struct Shape {
  const char* locale;
  int width, height;
};

const Shape shapes[] = {{"C.UTF-8", 80, 25}, {"C.UTF-8", 80, 24}, {"C.UTF-8", 40, 12},
                        {"C", 80, 25},       {"C", 80, 24},       {"C", 40, 12}};

void PrintTo(const TermCase& c, std::ostream* os) { *os << c.term; }

class TerminalMatrix : public ::testing::TestWithParam<TermCase> {
 protected:
  // From the main menu through the poll list and the first report page (ESC
  // there goes back to the menu) to the end of the program. The list shows
  // the hostile names, the page the hostile question and choices.
  static void pollreport(TerminalRun& run, const std::string& where) {
    run.t.keys({"Down", "Enter"});
    ASSERT_TRUE(run.waitfor(" Select a Poll ")) << where << "\n" << run.t.capture();
    ASSERT_TRUE(run.waitfor("PLAIN POLL")) << where;
    run.t.keys({"Enter"});  // the first entry: the poll named with a title OSC
    ASSERT_TRUE(run.waitfor("Please enter your answer now:")) << where << "\n" << run.t.capture();
    run.t.keys({"Enter"});
    ASSERT_TRUE(run.waitfor(pageprompt)) << where << "\n" << run.t.capture();
    ASSERT_TRUE(run.waitfor("Question #1 (4 responses):")) << where << "\n" << run.t.capture();
    run.t.keys({"Escape"});
    ASSERT_TRUE(run.t.waitgone(pageprompt)) << where << "\n" << run.t.capture();
    ASSERT_TRUE(run.waitfor(menutitle)) << where << "\n" << run.t.capture();
    run.t.keys({"Escape"});
  }

  // The keys of the observed fault while the window is too small (Down Enter
  // Enter 3 Enter went to the file-name dialog), then the window grown: the
  // main menu must be as it was, the User-ID line still the current one.
  static void smallwindow(TerminalRun& run, const std::string& where) {
    ASSERT_TRUE(run.waitfor("Enlarge the terminal to 80x24")) << where << "\n" << run.t.capture();
    EXPECT_EQ(run.t.capture().find(menutitle), std::string::npos) << where;
    run.t.keys({"Down", "Enter", "Enter", "3", "Enter"});
    ASSERT_TRUE(run.waitdrained()) << where;
    run.t.resize(80, 25);
    ASSERT_TRUE(run.waitfor(menutitle)) << where << "\n" << run.t.capture();
    std::string screen = run.t.capture();
    EXPECT_EQ(screen.find("Select a Poll"), std::string::npos) << where << "\n" << screen;
    EXPECT_EQ(screen.find("File name"), std::string::npos) << where << "\n" << screen;
  }
};

TEST_P(TerminalMatrix, StartPickListReportPageAndEnd) {
  const TermCase& c = GetParam();
  testcommon::TempDir dir;
  pqdata::build(dir.path(), termtest::hostiledata());
  for (const Shape& s : shapes) {
    std::string where = std::string(c.term) + " LC_ALL=" + s.locale + " " +
                        std::to_string(s.width) + "x" + std::to_string(s.height);
    TerminalRun run;
    ASSERT_TRUE(run.start(rodazir, dir.path(), {c.term, std::string("LC_ALL=") + s.locale},
                          s.width, s.height))
        << where;
    if (c.menus) {
      if (s.width < 80) {
        ASSERT_NO_FATAL_FAILURE(smallwindow(run, where));
      }
      ASSERT_TRUE(run.waitfor(menutitle)) << where << "\n" << run.t.capture();
      ASSERT_NO_FATAL_FAILURE(pollreport(run, where));
    } else {
      // No menus to read keys for: the run ends after its line, status 1.
      ASSERT_TRUE(run.waitfor("the menus need")) << where << "\n" << run.t.capture();
    }
    EXPECT_EQ(run.t.waitexit(), c.menus ? 0 : 1) << where << "\n" << run.t.capture();
    EXPECT_EQ(run.t.sttyafter(), run.t.sttybefore()) << where;
    EXPECT_FALSE(run.t.sttybefore().empty()) << where;
    EXPECT_EQ(run.t.tmux({"display-message", "-p", "-t", "main", "#{alternate_on}"}), "0\n")
        << where;
    std::string shown = run.joined();
    if (c.notice) {
      EXPECT_NE(shown.find(c.notice), std::string::npos) << where << "\n" << shown;
    }
    EXPECT_EQ(shown.find(menutitle), std::string::npos) << where << ": menus left behind\n" << shown;
    std::string raw = run.raw();
    EXPECT_EQ(termtest::foreignsequences(raw), std::vector<std::string>{})
        << where;
    EXPECT_EQ(run.title(), termtest::cleantitle) << where;
    EXPECT_EQ(run.buffers(), "") << where;
    EXPECT_EQ(run.typedafterend(), 0) << where;
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalMatrix, ::testing::ValuesIn(termcases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
