// The terminal display on a real terminal (tmux): keys, glyphs, colours,
// resize, and the terminal left as it was found on every kind of end.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/common/filewait.h"
#include "tests/common/sgr.h"
#include "tests/common/tmux.h"

namespace {

using testcommon::TempDir;
using testcommon::Tmux;

const std::string keyecho = RODAZIR_BIN_DIR "/platform_keyecho";
const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};

class Terminal : public ::testing::Test {
 protected:
  TempDir dir;
  Tmux t;

  // Starts keyecho with arguments and waits for its first screen.
  void run(const std::string& args, const std::vector<std::string>& env = utf8) {
    ASSERT_TRUE(t.start(keyecho + " " + args, dir.path(), env));
    ASSERT_TRUE(t.waitfor("READY")) << t.capture();
  }

  std::string capture(bool escapes = false) { return t.capture(escapes); }

  // "#{name}" of the pane.
  std::string pane(const std::string& name) {
    // tmux expands the format and ends its answer with a newline, which is stripped so that
    // callers can compare plain values such as "1".
    std::string v = t.tmux({"display-message", "-p", "-t", "main", "#{" + name + "}"});
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }

  // The SGR parameters in effect where text starts in the -e capture (tmux
  // writes only changes, so the state runs on from the start of the capture).
  std::set<int> sgrbefore(const std::string& text) { return sgrin(t, text); }

  static std::set<int> sgrin(Tmux& session, const std::string& text) {
    return testcommon::sgrat(session.capture(true), text);
  }
};

// Each case uses one of the two inputs: raw is sent only when tmuxkeys is empty. Named keys are
// encoded by tmux, raw bytes fix the exact sequence.
struct KeyCase {
  const char* name;
  std::vector<std::string> tmuxkeys;  // key names for send-keys
  std::string raw;                    // or raw bytes
  const char* hex;
};

TEST_F(Terminal, KeysReachTheProgramAsPcKeyValues) {
  ASSERT_NO_FATAL_FAILURE(run("keys"));
  const KeyCase cases[] = {
      {"Up", {"Up"}, "", "4800"},           {"Down", {"Down"}, "", "5000"},
      {"Left", {"Left"}, "", "4B00"},       {"Right", {"Right"}, "", "4D00"},
      {"Home", {"Home"}, "", "4700"},       {"End", {"End"}, "", "4F00"},
      {"PgUp", {"PPage"}, "", "4900"},      {"PgDn", {"NPage"}, "", "5100"},
      {"Insert", {"IC"}, "", "5200"},       {"Delete", {"DC"}, "", "5300"},
      {"Shift+Tab", {"BTab"}, "", "0F00"},  {"Backspace", {"BSpace"}, "", "0008"},
      {"Escape", {"Escape"}, "", "001B"},   {"Enter", {"Enter"}, "", "000D"},
      {"Tab", {"Tab"}, "", "0009"},         {"F1", {"F1"}, "", "3B00"},
      {"letter", {}, "A", "0041"},          {"e acute", {}, "\u00E9", "0082"},
      {"no cp437 code", {}, "\u4E2D", "003F"},
      {"CSI A", {}, "\x1b[A", "4800"},      {"SS3 B", {}, "\x1bOB", "5000"},
      {"CSI H", {}, "\x1b[H", "4700"},      {"CSI F", {}, "\x1b[F", "4F00"},
      {"SS3 H", {}, "\x1bOH", "4700"},      {"SS3 F", {}, "\x1bOF", "4F00"},
      {"CSI 1~", {}, "\x1b[1~", "4700"},    {"CSI 2~", {}, "\x1b[2~", "5200"},
      {"CSI 3~", {}, "\x1b[3~", "5300"},    {"CSI 4~", {}, "\x1b[4~", "4F00"},
      {"CSI 5~", {}, "\x1b[5~", "4900"},    {"CSI 6~", {}, "\x1b[6~", "5100"},
      {"CSI 7~", {}, "\x1b[7~", "4700"},    {"CSI 8~", {}, "\x1b[8~", "4F00"},
      {"CSI Z", {}, "\x1b[Z", "0F00"},      {"DEL byte", {}, "\x7f", "0008"},
      {"BS byte", {}, "\x08", "0008"},      {"keypad 7", {}, "\x1bOw", "4700"},
      {"keypad 9", {}, "\x1bOy", "4900"},   {"keypad 1", {}, "\x1bOq", "4F00"},
      {"keypad 3", {}, "\x1bOs", "5100"},
  };
  int n = 0;
  for (const auto& c : cases) {
    if (c.tmuxkeys.empty()) t.bytes(c.raw);
    else t.keys(c.tmuxkeys);
    n++;
    std::string want = std::string("KEY ") + c.hex + " #" + std::to_string(n) + "\n";
    ASSERT_TRUE(t.waitfor(want, 30000)) << c.name << "\n" << t.capture();
  }
  t.type("q");
  EXPECT_EQ(t.waitexit(), 0);
}

TEST_F(Terminal, TypedUtf8CountsInTheCLocaleToo) {
  ASSERT_NO_FATAL_FAILURE(run("keys", {"LC_ALL=C", "-LANG"}));
  t.type("A\u00E9\u4E2D");
  t.keys({"Up"});
  t.bytes("\x1b[Dz");
  // Three typed characters, Up, Left and z make six keys. A character outside CP437 counts as one
  // key with the value of "?", 003F, not as one key per UTF-8 byte.
  ASSERT_TRUE(t.waitfor("KEY 007A #6\n")) << t.capture();
  EXPECT_NE(t.capture().find("0041 0082 003F 4800 4B00 007A"), std::string::npos) << t.capture();
  t.type("q");
  EXPECT_EQ(t.waitexit(), 0);
}

TEST_F(Terminal, FrameGlyphsShowAsUnicode) {
  ASSERT_NO_FATAL_FAILURE(run("glyphs"));
  std::string cap = t.capture();
  EXPECT_NE(cap.find("\u2554\u2550\u2550\u2566\u2550\u2557 \u250C\u2500\u252C\u2500\u2510 "
                     "\u2591\u2592\u2593\u2588\u2584\u2580"),
            std::string::npos) << cap;
  // Codes 0x01 to 0x03, 0x10 and 0x11 are control characters in ASCII; here they must appear as
  // the PC's pictures and not reach the terminal raw.
  EXPECT_NE(cap.find("\u2551  \u2551 \u2551 \u2502 \u2502 \u2502 \u263A\u263B\u2665\u25BA\u25C4\u00E9\u00DF\u221A"),
            std::string::npos) << cap;
  EXPECT_NE(cap.find("\u255A\u2550\u2550\u2569\u2550\u255D \u2514\u2500\u2534\u2500\u2518"),
            std::string::npos) << cap;
  t.type("x");
  EXPECT_EQ(t.waitexit(), 0);
}

// The sets are compared whole, so a stray attribute fails a case just as a missing one does.
struct ColourCase {
  const char* term;  // the terminal type or colour setting
  const char* mode;  // videomode() as the program sees it
  std::set<int> whiteonred, yellowonblue, blinkgreen, blackongrey, yellowongrey;
};

TEST_F(Terminal, PcColoursBecomeTerminalColours) {
  // Red and blue trade places: PC 4 is red (ANSI 1), PC 1 blue (ANSI 4).
  // 16 colours where the terminal has them, bold for intensity with 8, and
  // bold/reverse (light grey background)/blink on a terminal without colours.
  // With 8 colours, yellow on light grey (bold yellow on a near-white grey)
  // is drawn bold black, dark grey where bold brightens, to stay readable.
  const ColourCase cases[] = {
      {"TERM=tmux-256color", "MODE 3", {97, 41}, {93, 44}, {5, 92, 40}, {30, 47}, {93, 47}},
      {"TERM=xterm", "MODE 3", {1, 37, 41}, {1, 33, 44}, {1, 5, 32, 40}, {30, 47}, {1, 30, 47}},
      {"TERM=vt100", "MODE 7", {1}, {1}, {1, 5}, {7}, {1, 7}},
      {"NO_COLOR=1", "MODE 7", {1}, {1}, {1, 5}, {7}, {1, 7}},
  };
  for (const auto& c : cases) {
    // Each case needs its own session because the terminal type is read from the environment the
    // program starts with.
    TempDir d;
    Tmux session;
    ASSERT_TRUE(session.start(keyecho + " colours", d.path(), {"LC_ALL=C.UTF-8", c.term}));
    ASSERT_TRUE(session.waitfor("BLINKING GREEN")) << c.term;
    EXPECT_NE(session.capture().find(c.mode), std::string::npos) << c.term;
    EXPECT_EQ(sgrin(session, "WHITE ON RED"), c.whiteonred) << c.term;
    EXPECT_EQ(sgrin(session, "YELLOW ON BLUE"), c.yellowonblue) << c.term;
    EXPECT_EQ(sgrin(session, "BLINKING GREEN"), c.blinkgreen) << c.term;
    EXPECT_EQ(sgrin(session, "BLACK ON GREY"), c.blackongrey) << c.term;
    EXPECT_EQ(sgrin(session, "YELLOW ON GREY"), c.yellowongrey) << c.term;
    std::set<int> red = sgrin(session, "RED ON BLACK");
    // Red text must use 31 exactly where the red background used 41: both counts are 1 on the
    // colour terminals and 0 on those without colours.
    EXPECT_EQ(red.count(31), c.whiteonred.count(41)) << c.term << ": red foreground";
    session.type("x");
    EXPECT_EQ(session.waitexit(), 0) << c.term;
  }
}

TEST_F(Terminal, OtherLocalesUseLineGlyphsAndAscii) {
  ASSERT_NO_FATAL_FAILURE(run("glyphs", {"LC_ALL=C"}));
  // Escapes are kept in this capture because the shift characters around the line glyphs are part
  // of what is checked.
  std::string cap = capture(true);
  // Frames from the alternate character set (SO ... SI), the rest as ASCII.
  EXPECT_NE(cap.find("\x0elqqwqk\x0f"), std::string::npos) << cap;
  EXPECT_NE(cap.find("oo*><eBv"), std::string::npos) << cap;
  t.type("x");
  EXPECT_EQ(t.waitexit(), 0);
}

// Describes one way to end the program and what must be seen afterwards. A signal takes
// precedence; key is used only when sig is 0.
struct EndCase {
  const char* name;
  int status;          // exit status, -1 for any failure status
  int sig;             // a signal sent to the program, or 0
  const char* key;     // a key sent instead, or null
  bool lasting;        // the lasting rows and held error text follow
};

TEST_F(Terminal, TerminalIsRestoredOnEveryEnd) {
  const EndCase cases[] = {
      {"normal end", 0, 0, "x", true},
      {"fatal-style exit(90)", 90, 0, "x", true},
      {"SIGTERM", 128 + SIGTERM, SIGTERM, nullptr, false},
      {"SIGHUP", 128 + SIGHUP, SIGHUP, nullptr, false},
      {"SIGINT", 128 + SIGINT, SIGINT, nullptr, false},
      {"SIGQUIT", 128 + SIGQUIT, SIGQUIT, nullptr, false},
      {"Ctrl-C typed", 130, 0, "C-c", false},
      {"crash", -1, 0, "x", false},
  };
  for (const auto& c : cases) {
    TempDir d;
    Tmux session;
    // The signal and Ctrl-C cases also run "end 0". They strike while it waits for its key, before
    // it draws the lasting rows, which is why those cases expect none.
    std::string args = c.status == 90 ? "end 90" : c.status < 0 ? "crash" : "end 0";
    ASSERT_TRUE(session.start(keyecho + " " + args, d.path(), utf8)) << c.name;
    ASSERT_TRUE(session.waitfor("READY")) << c.name;
    // Confirms that the alternate screen was in use, so that finding it off later means the
    // program left it.
    EXPECT_EQ(session.tmux({"display-message", "-p", "-t", "main", "#{alternate_on}"}), "1\n")
        << c.name;
    if (c.sig) EXPECT_TRUE(session.signal(c.sig)) << c.name;
    else session.keys({c.key});
    int status = session.waitexit();
    // A crash is only required to give some failure status; the other cases name theirs, for
    // example 128 + 15 = 143 for SIGTERM.
    if (c.status < 0) EXPECT_GT(status, 0) << c.name;
    else EXPECT_EQ(status, c.status) << c.name;
    // Two empty strings would be equal too, so the comparison that follows means something only if
    // settings were recorded.
    EXPECT_FALSE(session.sttybefore().empty()) << c.name;
    EXPECT_EQ(session.sttyafter(), session.sttybefore()) << c.name;
    EXPECT_EQ(session.tmux({"display-message", "-p", "-t", "main", "#{alternate_on} #{cursor_flag}"}),
              "0 1\n")
        << c.name << ": alternate screen left, cursor visible";
    std::string after = session.capture();
    // READY was drawn on the alternate screen and must vanish with it; if it is still there, the
    // main screen was drawn over.
    EXPECT_EQ(after.find("READY"), std::string::npos) << c.name << "\n" << after;
    EXPECT_EQ(after.find("LASTING ROW") != std::string::npos, c.lasting) << c.name << "\n" << after;
    EXPECT_EQ(after.find("held error text") != std::string::npos, c.lasting) << c.name;
  }
}

// What the restore undoes beyond the modes: a scroll region left set is reset
// to the whole screen, and everything written to standard error while the
// screen was up comes back afterwards, however much.
TEST_F(Terminal, RestoreResetsTheScrollRegionAndGivesBackAllHeldErrorOutput) {
  ASSERT_TRUE(t.start(keyecho + " region 2>err.txt", dir.path(), utf8));
  ASSERT_TRUE(t.waitfor("READY")) << t.capture();
  t.type("x");
  EXPECT_EQ(t.waitexit(), 0);
  EXPECT_EQ(pane("scroll_region_upper") + " " + pane("scroll_region_lower"), "0 24");
  std::string err = dir.read("err.txt");
  std::string want;
  for (int i = 1; i <= 1250; i++) {
    char line[16];
    snprintf(line, sizeof line, "E%05d\n", i);
    want += line;
  }
  EXPECT_EQ(err.size(), want.size());
  EXPECT_TRUE(err == want) << err.substr(0, 64);
}

// On the Linux console the cursor's own shape comes back with its reset
// sequence, the last thing of it the program writes.
TEST_F(Terminal, LinuxConsoleGetsItsCursorReset) {
  ASSERT_TRUE(t.start(keyecho + " end 0", dir.path(), {"LC_ALL=C.UTF-8", "TERM=linux"}));
  ASSERT_TRUE(t.waitfor("READY")) << t.capture();
  std::string out = dir.file("out.bin");
  t.tmux({"pipe-pane", "-t", "main", "-o", "cat >>" + out});
  t.type("x");
  EXPECT_EQ(t.waitexit(), 0);
  // The pipe's reader may lag behind the pane: wait for the end of the
  // lasting rows, which come after the restore.
  ASSERT_TRUE(testcommon::waitfilefor(out, "SECOND ROW")) << dir.read("out.bin");
  std::string bytes = dir.read("out.bin");
  size_t reset = bytes.rfind("\033[?0c");
  ASSERT_NE(reset, std::string::npos) << "no cursor reset";
  EXPECT_LT(reset, bytes.rfind("LASTING ROW"));
  EXPECT_EQ(bytes.find("\033[0 q"), std::string::npos) << "no DECSCUSR on the console";
}

TEST_F(Terminal, LastingRowsStayInTheirColoursAfterExit) {
  ASSERT_NO_FATAL_FAILURE(run("end 0"));
  t.type("x");
  ASSERT_EQ(t.waitexit(), 0);
  std::string after = t.capture();
  // The two leading blanks are part of the search because the rows start at column 2 and must keep
  // their place.
  size_t lasting = after.find("  LASTING ROW");
  size_t second = after.find("  SECOND ROW");
  size_t held = after.find("held error text");
  ASSERT_NE(lasting, std::string::npos) << after;
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(held, std::string::npos);
  EXPECT_LT(lasting, second);
  EXPECT_LT(second, held) << "held error output comes after the lasting rows";
  // The row was drawn with 0x1F: foreground 15 becomes 97 and background 1, PC blue, becomes 44.
  EXPECT_EQ(sgrbefore("LASTING ROW"), (std::set<int>{97, 44})) << "bright white on blue";
}

TEST_F(Terminal, CursorShapesFollowTheScanLines) {
  ASSERT_NO_FATAL_FAILURE(run("keys"));
  std::string raw = dir.file("raw");
  t.tmux({"pipe-pane", "-t", "main", "-o", "cat >>" + raw});
  struct Step {
    const char* key;
    const char* visible;
    const char* style;  // DECSCUSR written for the shape, or null
  };
  const Step steps[] = {{"h", "0", nullptr}, {"b", "1", "\x1b[1 q"}, {"n", "1", "\x1b[3 q"},
                        {"h", "0", nullptr}, {"b", "1", "\x1b[1 q"}};
  int n = 0;
  for (const auto& s : steps) {
    size_t before = testcommon::readfile(raw).size();
    t.type(s.key);
    ASSERT_TRUE(t.waitfor("#" + std::to_string(++n) + "\n")) << s.key;
    EXPECT_EQ(pane("cursor_flag"), s.visible) << s.key;
    // The capture reaches its file a little after the screen.
    if (s.style) {
      EXPECT_TRUE(testcommon::waitfilefor(raw, s.style, before)) << s.key;
    }
  }
  t.type("q");
  EXPECT_EQ(t.waitexit(), 0);
  EXPECT_NE(testcommon::readfile(raw).find("\x1b[0 q"), std::string::npos) << "own shape back";
}

TEST_F(Terminal, BellReachesTheTerminal) {
  ASSERT_NO_FATAL_FAILURE(run("keys"));
  std::string raw = dir.file("raw");
  t.tmux({"pipe-pane", "-t", "main", "-o", "cat >>" + raw});
  t.type("x");
  ASSERT_TRUE(t.waitfor("#1\n"));
  EXPECT_EQ(testcommon::readfile(raw).find('\a'), std::string::npos) << "no bell before g";
  t.type("g");
  ASSERT_TRUE(t.waitfor("#2\n"));
  EXPECT_TRUE(testcommon::waitfilefor(raw, "\a")) << "a bell after g";
  t.type("q");
  EXPECT_EQ(t.waitexit(), 0);
}

TEST_F(Terminal, SmallTerminalAsksForMoreUntilResized) {
  ASSERT_NO_FATAL_FAILURE(run("keys"));
  // The longest notice that fits the width; at 9 columns the last one, cut.
  // Each differs from the one before cut to the new width, so a notice not
  // drawn again cannot pass for the new one.
  const std::pair<int, const char*> sizes[] = {{79, "Please enlarge the terminal to at least 80x24"},
                                               {44, "Enlarge the terminal to 80x24"},
                                               {28, "Need 80x24"},
                                               {29, "Enlarge the terminal to 80x24"},
                                               {9, "Need 80x2"},
                                               {10, "Need 80x24"}};
  for (const auto& [width, notice] : sizes) {
    t.resize(width, 12);
    // The line end in the match proves the cut. The notices are 45, 29 and 10 characters long:
    // width 44 just misses the first, 28 the second, and 9 shows "Need 80x2".
    ASSERT_TRUE(t.waitfor(std::string(notice) + "\n")) << width << "\n" << t.capture();
    EXPECT_EQ(t.capture().find("READY"), std::string::npos);
  }
  t.resize(80, 24);
  // No key is sent here, so the program must redraw its old screen because of the resize alone.
  ASSERT_TRUE(t.waitfor("READY")) << t.capture();
  EXPECT_EQ(t.capture().find("80x24"), std::string::npos);
  t.type("q");
  EXPECT_EQ(t.waitexit(), 0);
}

TEST_F(Terminal, SignalsEndTheProgramWhileTheWindowIsTooSmall) {
  ASSERT_NO_FATAL_FAILURE(run("keys"));
  t.resize(40, 12);
  // At 40 columns the 29-character notice is the longest that fits. Seeing it shows that the
  // program is already in its waiting state when the signal comes.
  ASSERT_TRUE(t.waitfor("Enlarge the terminal to 80x24")) << t.capture();
  EXPECT_TRUE(t.signal(SIGTERM));
  EXPECT_EQ(t.waitexit(), 128 + SIGTERM);
  EXPECT_EQ(t.sttyafter(), t.sttybefore());
}

TEST_F(Terminal, DumbTermRunsHeadlessOnTheTerminal) {
  ASSERT_TRUE(t.start(keyecho + " end 0", dir.path(), {"LC_ALL=C.UTF-8", "TERM=dumb"}));
  // Headless: nothing drawn, keys read from the (line-buffered) terminal.
  t.keys({"x", "Enter"});
  // The terminal passes the line on only after Enter, so "x" alone would leave the program
  // waiting.
  ASSERT_EQ(t.waitexit(), 0);
  std::string after = t.capture();
  EXPECT_EQ(after.find("READY"), std::string::npos);
  EXPECT_NE(after.find("  LASTING ROW"), std::string::npos) << after;
  // Meaningful only after the check above found the row, since a missing row gives an empty set
  // too.
  EXPECT_TRUE(sgrbefore("LASTING ROW").empty()) << "plain text";
}

}  // namespace
