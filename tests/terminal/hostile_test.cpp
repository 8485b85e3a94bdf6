// Names, arguments and words from files that carry terminal controls (a
// title OSC, a clipboard OSC 52, a cursor position query) must not act on the
// terminal, whatever message or screen shows them: the pane's title stays,
// no paste buffer appears, nothing is typed into the input, and no such
// sequence is among the bytes written. A first row proves the checks see it
// when the bytes do reach the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/terminal/terminal_data.h"
#include "tests/terminal/terminal_run.h"

namespace {

using termtest::TerminalRun;

const std::string rodazir = RODAZIR_BIN_DIR "/rodazir";

struct Step {
  const char* wait;  // the text to wait for
  std::vector<std::string> keys;  // then these keys
};

struct HostileCase {
  const char* name;
  std::string command;  // sh command; $TITLE, $CLIP and $QUERY hold the hostile bytes
  std::vector<Step> steps;
};

TEST(HostileNames, NeverActOnTheTerminal) {
  testcommon::TempDir dir;
  pqdata::build(dir.path(), termtest::hostiledata());
  // A report file whose name carries a title OSC and that cannot be written.
  std::string badfile = dir.file(std::string(termtest::titleosc) + ".txt");
  ASSERT_EQ(symlink("/dev/full", badfile.c_str()), 0);
  // The program itself under a name that carries one.
  std::string badname = dir.file(std::string(termtest::titleosc) + "rodazir");
  ASSERT_EQ(symlink(rodazir.c_str(), badname.c_str()), 0);
  const HostileCase cases[] = {
      {"unfiltered printf (the checks see it)", "printf '%s%s%s' \"$TITLE\" \"$CLIP\" \"$QUERY\"",
       {}},
      {"usage screen, hostile first argument", rodazir + " \"$TITLE$CLIP$QUERY\"", {}},
      {"batch poll report, hostile poll name", rodazir + " /p \"$TITLE\" POLL /s", {}},
      {"batch user report, hostile User-ID", rodazir + " /u \"$CLIP\" /p PLAIN POLL /s", {}},
      {"batch report to a hostile file name", rodazir + " /p PLAIN POLL \"/f$TITLE.txt\"", {}},
      {"batch report to the screen, hostile question", rodazir + " /q \"$CLIP\" QUEST /s", {}},
      {"poll not found, hostile name", rodazir + " poll \"$TITLE$CLIP$QUERY\"", {}},
      {"user not found, hostile User-ID", rodazir + " user \"$QUERY\" \"$CLIP QUEST\"", {}},
      {"report file behind a hostile name unwritable",
       rodazir + " poll 'PLAIN POLL' -o \"$TITLE.txt\"", {}},
      {"hostile data folder", rodazir + " list polls -d \"$CLIP\"", {}},
      {"usage error, hostile option", rodazir + " poll X \"--$TITLE\"", {}},
      {"list of hostile names", rodazir + " list polls; " + rodazir + " list questionnaires; " +
       rodazir + " list users", {}},
      {"questionnaire report on the screen, hostile name",
       rodazir + " questionnaire \"$CLIP QUEST\" --screen", {}},
      {"unknown TERM holding a title OSC", "TERM=\"$TITLE\" " + rodazir,
       {{"Report Generator", {"Escape"}}}},
      {"program name holding a title OSC, TERM=dumb", "TERM=dumb ./\"$TITLE\"rodazir",
       {{"the menus need", {"Escape", "Enter"}}}},
      {"questionnaire list and report",
       rodazir,
       {{"Report Generator", {"Down", "Down", "Enter"}},
        {" Select a Questionnaire ", {"Enter"}},
        {"Please enter your answer now:", {"Enter"}},
        {"Summary Report for Questionnaire", {"Escape"}},
        {"Report Generator", {"Escape"}}}},
  };
  for (const auto& c : cases) {
    TerminalRun run;
    ASSERT_TRUE(run.start(c.command, dir.path(),
                          {"TERM=tmux-256color", "LC_ALL=C.UTF-8",
                           std::string("TITLE=") + termtest::titleosc,
                           std::string("CLIP=") + termtest::clipboardosc,
                           std::string("QUERY=") + termtest::positionquery}))
        << c.name;
    for (const Step& s : c.steps) {
      ASSERT_TRUE(run.waitfor(s.wait)) << c.name << "\n" << run.t.capture();
      run.t.keys(s.keys);
    }
    ASSERT_NE(run.t.waitexit(10000), -1) << c.name << "\n" << run.t.capture();
    bool control = c.command.rfind("printf", 0) == 0;
    std::vector<std::string> foreign = termtest::foreignsequences(run.raw(), true);
    if (control) {
      EXPECT_NE(run.title(), termtest::cleantitle) << c.name;
      EXPECT_NE(run.buffers(), "") << c.name;
      EXPECT_GT(run.typedafterend(), 0) << c.name;
      EXPECT_FALSE(foreign.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(foreign, std::vector<std::string>{}) << c.name;
    EXPECT_EQ(run.title(), termtest::cleantitle) << c.name;
    EXPECT_EQ(run.buffers(), "") << c.name;
    EXPECT_EQ(run.typedafterend(), 0) << c.name;
    EXPECT_EQ(run.t.sttyafter(), run.t.sttybefore()) << c.name;
  }
}

}  // namespace
