// Names, arguments and words from files that carry terminal controls (a
// title OSC, a clipboard OSC 52, a cursor position query, an 8-bit CSI) must
// not act on the terminal, whatever message or screen shows them: the pane's
// title stays, no paste buffer appears, nothing is typed into the input, and
// no such sequence is among the bytes written. A first row proves the checks
// see it when the bytes do reach the terminal.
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
  std::string command;  // sh command; $TITLE, $CLIP, $QUERY and $CSI8 hold hostile bytes
  std::vector<Step> steps;
};

// Runs one case in the locale and expects the terminal untouched (or, for
// the unfiltered printf, touched in every way looked at).
void expectharmless(const std::string& dir, const HostileCase& c, const char* locale) {
  std::string where = std::string(c.name) + " (LC_ALL=" + locale + ")";
  TerminalRun run;
  ASSERT_TRUE(run.start(c.command, dir,
                        {"TERM=tmux-256color", std::string("LC_ALL=") + locale,
                         std::string("TITLE=") + termtest::titleosc,
                         std::string("CLIP=") + termtest::clipboardosc,
                         std::string("QUERY=") + termtest::positionquery, "CSI8=\x9b" "2J"}))
      << where;
  for (const Step& s : c.steps) {
    ASSERT_TRUE(run.waitfor(s.wait)) << where << "\n" << run.t.capture();
    run.t.keys(s.keys);
  }
  ASSERT_NE(run.t.waitexit(10000), -1) << where << "\n" << run.t.capture();
  std::vector<std::string> foreign = termtest::foreignsequences(run.raw());
  if (c.command.rfind("printf", 0) == 0) {
    EXPECT_NE(run.title(), termtest::cleantitle) << where;
    EXPECT_NE(run.buffers(), "") << where;
    EXPECT_GT(run.typedafterend(), 0) << where;
    EXPECT_FALSE(foreign.empty()) << where;
    return;
  }
  EXPECT_EQ(foreign, std::vector<std::string>{}) << where << "\n" << run.joined();
  EXPECT_EQ(run.title(), termtest::cleantitle) << where;
  EXPECT_EQ(run.buffers(), "") << where;
  EXPECT_EQ(run.typedafterend(), 0) << where;
  EXPECT_EQ(run.t.sttyafter(), run.t.sttybefore()) << where;
}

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
      {"unfiltered printf (the checks see it)",
       "printf '%s%s%s%s' \"$TITLE\" \"$CLIP\" \"$QUERY\" \"$CSI8\"", {}},
      {"unknown command, hostile first argument", rodazir + " \"$TITLE$CLIP$QUERY\"", {}},
      {"usage screen, hostile slash word", rodazir + " \"/$TITLE$CLIP$QUERY\"", {}},
      {"batch poll report, hostile poll name", rodazir + " /p \"$TITLE\" POLL /s", {}},
      {"batch user report, hostile User-ID", rodazir + " /u \"$CLIP\" /p PLAIN POLL /s", {}},
      {"batch report to a hostile file name", rodazir + " /p PLAIN POLL \"/f$TITLE.txt\"", {}},
      {"batch report to the screen, hostile question", rodazir + " /q \"$CLIP\" QUEST /s", {}},
      {"poll not found, hostile name", rodazir + " poll \"$TITLE$CLIP$QUERY$CSI8\"", {}},
      {"user not found, hostile User-ID", rodazir + " user \"$QUERY\" \"$CLIP QUEST\"", {}},
      {"report file behind a hostile name unwritable",
       rodazir + " poll 'PLAIN POLL' -o \"$TITLE.txt\"", {}},
      {"hostile data folder", rodazir + " list polls -d \"$CLIP\"", {}},
      {"usage error, hostile option", rodazir + " poll X \"--$TITLE$CSI8\"", {}},
      {"list of hostile names", rodazir + " list polls; " + rodazir + " list questionnaires; " +
       rodazir + " list users", {}},
      {"questionnaire report on the screen, hostile name",
       rodazir + " questionnaire \"$CLIP QUEST\" --screen", {}},
      {"poll report on the screen, hostile texts", rodazir + " poll \"$TITLE POLL\" --screen",
       {{"Hit Any Key to Continue", {"Escape"}}}},
      {"poll report straight to the terminal, hostile texts",
       "PAGER=cat " + rodazir + " poll \"$TITLE POLL\"", {}},
      {"poll report in less, hostile texts", "PAGER=less " + rodazir + " poll \"$TITLE POLL\"",
       {{"Which colour?", {"q"}}}},
      {"unknown TERM holding a title OSC", "TERM=\"$TITLE\" " + rodazir,
       {{"Report Generator", {"Escape"}}}},
      {"program name holding a title OSC, TERM=dumb", "TERM=dumb ./\"$TITLE\"rodazir", {}},
      {"questionnaire list and report",
       rodazir,
       {{"Report Generator", {"Down", "Down", "Enter"}},
        {" Select a Questionnaire ", {"Enter"}},
        {"Please enter your answer now:", {"Enter"}},
        {"Summary Report for Questionnaire", {"Escape"}},
        {"Report Generator", {"Escape"}}}},
  };
  for (const auto& c : cases)
    for (const char* locale : {"C.UTF-8", "C"}) ASSERT_NO_FATAL_FAILURE(expectharmless(dir.path(), c, locale));
}

// rfutil's messages, stat lines and create's quote of a description word,
// with file names met by a glob in a folder whose users chose them.
TEST(HostileNames, RfutilNeverActsOnTheTerminal) {
  testcommon::TempDir dir;
  pqdata::build(dir.path(), termtest::hostiledata());
  std::string records = testcommon::readfile(pqdata::filepath(dir.path(), "qorpnqs2.dat"));
  ASSERT_FALSE(records.empty());
  dir.write(std::string(termtest::titleosc) + ".dat", records);
  dir.write(std::string(termtest::clipboardosc) + ".dat", records);
  dir.write("evil.des", std::string("record=10 ") + termtest::titleosc + " key=1\n");
  const std::string rfutil = RODAZIR_BIN_DIR "/rfutil";
  const HostileCase cases[] = {
      {"stat of every file a glob meets", "for f in *.dat; do " + rfutil + " stat \"$f\"; done",
       {}},
      {"stat of a missing hostile name", rfutil + " stat \"$QUERY$CSI8.dat\"", {}},
      {"create quoting a hostile description word", rfutil + " create \"$CLIP.new\" evil.des",
       {}},
      {"save into a hostile missing folder", rfutil + " save \"$CLIP.dat\" \"$QUERY/out.seq\"",
       {}},
      {"save, then load into a hostile name", rfutil + " save \"$CLIP.dat\" \"$TITLE.seq\"; " +
       rfutil + " load \"$TITLE.seq\" \"$TITLE.dat\"; " + rfutil + " load \"$QUERY.seq\" x.dat",
       {}},
      {"clone and copy with hostile names", rfutil + " clone \"$QUERY.new\" \"$TITLE.dat\"; " +
       rfutil + " copy \"$TITLE.dat\" \"$QUERY.new\"; " + rfutil + " copy \"$CSI8\" \"$CLIP\"",
       {}},
      {"usage error, hostile command", rfutil + " \"$TITLE$CSI8\"; " + rfutil + " stat", {}},
  };
  for (const auto& c : cases)
    for (const char* locale : {"C.UTF-8", "C"})
      ASSERT_NO_FATAL_FAILURE(expectharmless(dir.path(), c, locale));
}

}  // namespace
