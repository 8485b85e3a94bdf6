// Batch runs and the usage screen on a real terminal (tmux): what stays on
// the screen after the program ends, and the terminal put back.
#include <gtest/gtest.h>

#include "tests/app/batch_fixture.h"
#include "tests/common/tmux.h"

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

// The default output is the screen, as /s: the report is drawn, then the
// start screen comes back and the terminal is as it was.
TEST(CliTerminal, ScreenIsTheDefault) {
  batchtest::DataDir d;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start("echo before-run; " + rodazir + " questionnaire 'site survey'", d.path(),
                      {"LANG=C.UTF-8"}));
  EXPECT_EQ(t.waitexit(10000), 0);
  std::string screen = t.capture();
  EXPECT_NE(screen.find("before-run"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Question #"), std::string::npos) << screen;
  EXPECT_EQ(t.sttybefore(), t.sttyafter());
  EXPECT_TRUE(d.extrafiles().empty());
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
