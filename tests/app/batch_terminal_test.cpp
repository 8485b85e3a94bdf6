// Batch runs and the usage screen on a real terminal (tmux): what stays on
// the screen after the program ends, and the terminal put back.
#include <gtest/gtest.h>

#include "tests/app/batch_fixture.h"
#include "tests/common/tmux.h"
#include "tools/mkdemo/demodata.h"

namespace {

const std::string rodazir = RODAZIR_BIN_DIR "/rodazir";

TEST(BatchTerminal, PrinterNoticeStaysAfterTheProgramEnds) {
  batchtest::DataDir d;
  testcommon::Tmux t;
  // No print spooler to reach (a short name: the line fits the 80 columns).
  ASSERT_TRUE(t.start("env CUPS_SERVER=/no/cups.sock " + rodazir + " /p Favorite Color /p",
                      d.path(), {"LANG=C.UTF-8"}));
  EXPECT_EQ(t.waitexit(10000), 1);
  std::string screen = t.capture();
  // The notice, then the line that says why the report was not printed.
  size_t notice = screen.find("UNABLE");
  EXPECT_NE(notice, std::string::npos) << screen;
  const std::string line = "rodazir: cannot print: the print spooler (/no/cups.sock) cannot be reached";
  EXPECT_GT(screen.find(line), notice) << screen;
  EXPECT_NE(screen.find(line), std::string::npos) << screen;
  EXPECT_NE(screen.find("PRINTER!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Press any key to continue"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2553\u2500\u2500"), std::string::npos) << screen;  // ╓──
  EXPECT_EQ(t.sttybefore(), t.sttyafter());
  EXPECT_TRUE(d.extrafiles().empty());
}

TEST(BatchTerminal, ReportToTheScreenLeavesTheStartScreen) {
  batchtest::DataDir d;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start("echo before-run; " + rodazir + " /q Site Survey /s", d.path(),
                      {"LANG=C.UTF-8"}));
  EXPECT_EQ(t.waitexit(10000), 0);
  std::string screen = t.capture();
  EXPECT_NE(screen.find("before-run"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Summary Report"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Question #"), std::string::npos) << screen;
  EXPECT_EQ(t.sttybefore(), t.sttyafter());
}

TEST(BatchTerminal, UsageScreenStays) {
  testcommon::TempDir dir;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(rodazir + " /?", dir.path(), {"LANG=C.UTF-8"}));
  EXPECT_EQ(t.waitexit(10000), 0);
  std::string screen = t.capture();
  EXPECT_NE(screen.find("RODAZIR - Polls and Questionnaires Report Generator"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("rodazir /q <Questioinnaire> /<output option>"), std::string::npos);
  EXPECT_NE(screen.find("Unload example: tsrout or call tsrout (from a batch file)"),
            std::string::npos);
  EXPECT_EQ(t.sttybefore(), t.sttyafter());
}

}  // namespace

namespace {

// With no output option the text goes through the pager: $PAGER, else less
// from PATH; it holds the report until the user quits it. Without either the
// text is written straight to the terminal.
TEST(CliTerminal, TextGoesThroughThePager) {
  batchtest::DataDir d;
  testcommon::TempDir empty;
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool paged;
  } cases[] = {
      {"PAGER=less", {"PAGER=less"}, true},
      {"less from PATH", {"-PAGER"}, true},
      {"no pager", {"PAGER="}, false},
  };
  for (const Case& c : cases) {
    testcommon::Tmux t;
    std::vector<std::string> env = c.env;
    env.insert(env.end(), {"LANG=C.UTF-8", "-LC_ALL", "-LESS"});
    // Only rodazir runs with the PATH of its case; the wrapper keeps its own.
    std::string path = c.paged ? "/usr/bin:/bin" : empty.path();
    ASSERT_TRUE(t.start("env PATH=" + path + " " + rodazir + " poll 'favorite color'", d.path(), env)) << c.name;
    ASSERT_TRUE(t.waitfor("A ... Red", 10000)) << c.name << "\n" << t.capture();
    EXPECT_NE(t.capture().find("A ... Red                                 ( 12.5%) \u2588\u2588\u2588"),
              std::string::npos)
        << c.name << "\n" << t.capture();
    if (c.paged) {
      EXPECT_EQ(t.running(), 1) << c.name;
      t.keys({"G"});  // less: to the end
      ASSERT_TRUE(t.waitfor("(END)")) << c.name << "\n" << t.capture();
      EXPECT_NE(t.capture().find("B ... No"), std::string::npos) << c.name;
      t.keys({"q"});
    }
    EXPECT_EQ(t.waitexit(10000), 0) << c.name << "\n" << t.capture();
    if (!c.paged) {
      EXPECT_NE(t.capture().find("B ... No"), std::string::npos) << c.name << "\n" << t.capture();
    }
    EXPECT_EQ(t.sttybefore(), t.sttyafter()) << c.name;
  }
  // A pager that cannot be run is said so, with status 1.
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(rodazir + " poll 'favorite color'", d.path(),
                      {"PAGER=rodazir-no-such-pager", "LANG=C.UTF-8", "-LC_ALL"}));
  EXPECT_EQ(t.waitexit(10000), 1) << t.capture();
  EXPECT_NE(t.capture().find("rodazir: cannot run the pager \"rodazir-no-such-pager\" (status 127)"),
            std::string::npos)
      << t.capture();
  EXPECT_TRUE(d.extrafiles().empty());
}

// --screen shows the board's report window and pages it with the prompts of
// the interactive view: the poll summary waits after every question, ESC
// ends it; then the start screen is back.
TEST(CliTerminal, ScreenPagesTheReportWindow) {
  batchtest::DataDir d;
  testcommon::Tmux t;
  constexpr const char* prompt = "<< Hit Any Key to Continue or ESC to abort >>";
  ASSERT_TRUE(t.start("echo before-run; " + rodazir + " poll 'favorite color' --screen", d.path(),
                      {"LANG=C.UTF-8", "-LC_ALL"}));
  ASSERT_TRUE(t.waitfor(prompt, 10000)) << t.capture();
  EXPECT_NE(t.capture().find("Question #1 (8 responses):"), std::string::npos) << t.capture();
  EXPECT_EQ(t.running(), 1);
  t.keys({"Space"});
  ASSERT_TRUE(t.waitfor("Question #2 (1 response):")) << t.capture();
  ASSERT_TRUE(t.waitfor(prompt)) << t.capture();
  EXPECT_EQ(t.running(), 1);
  t.keys({"Escape"});
  EXPECT_EQ(t.waitexit(10000), 0) << t.capture();
  std::string screen = t.capture();
  EXPECT_NE(screen.find("before-run"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Question #"), std::string::npos) << screen;
  EXPECT_EQ(t.sttybefore(), t.sttyafter());
}

// On a terminal that cannot show the window (TERM=dumb) nothing waits for
// keys nobody is asked for: the run ends by itself.
TEST(CliTerminal, ScreenOnADumbTerminalWaitsForNoKey) {
  batchtest::DataDir d;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(rodazir + " poll 'favorite color' --screen; echo ended=$?", d.path(),
                      {"TERM=dumb", "LANG=C.UTF-8", "-LC_ALL"}));
  EXPECT_TRUE(t.waitfor("ended=0", 10000)) << t.capture();
}

// In the C locale the bar of 29.4 % (six and a half blocks) shows its half
// block as a character of its own, on the screen and in the pager's text.
TEST(CliTerminal, HalfBlockDiffersFromTheFullBlockInTheCLocale) {
  batchtest::DataDir d(mkdemo::demodata());
  for (const char* how : {"--screen", ""}) {
    testcommon::Tmux t;
    ASSERT_TRUE(t.start(rodazir + " poll 'favorite color' " + how, d.path(),
                        {"LC_ALL=C", "-LANG", "PAGER=less", "PATH=/usr/bin:/bin", "-LESS"}));
    ASSERT_TRUE(t.waitfor("( 29.4%) ", 10000)) << how << "\n" << t.capture();
    std::string screen = t.capture();
    size_t at = screen.find("( 29.4%) ") + 9;
    if (screen[at] == '[') at++;  // the screen's bars stand in brackets
    std::string bar = screen.substr(at, screen.find_first_of(" ]\n", at) - at);
    // Six of one character (as this terminal shows the full block in the C
    // locale), then the half block's own.
    ASSERT_EQ(bar.size(), 7u) << how << " [" << bar << "]\n" << screen;
    EXPECT_EQ(bar.substr(0, 6), std::string(6, bar[0])) << how << " [" << bar << "]";
    EXPECT_EQ(bar[6], '+') << how << " [" << bar << "]";
    EXPECT_NE(bar[0], '+') << how;
    t.keys({*how ? "Escape" : "q"});  // the report's prompt, or less
    EXPECT_EQ(t.waitexit(10000), 0) << how << "\n" << t.capture();
  }
}

// The report's CP437 bytes are not written to a terminal: -o - there is
// refused with status 1 and its line; --screen shows the report instead.
TEST(CliTerminal, StandardOutputOnATerminalIsRefused) {
  batchtest::DataDir d;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(rodazir + " poll 'favorite color' -o -", d.path(), {"LANG=C.UTF-8"}));
  EXPECT_EQ(t.waitexit(10000), 1);
  std::string screen = t.capture();
  EXPECT_NE(screen.find("rodazir: cannot write the report to \"-\": it is a terminal (use --screen, or"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Report for Poll"), std::string::npos) << screen;
  EXPECT_EQ(t.sttybefore(), t.sttyafter());
}

}  // namespace
