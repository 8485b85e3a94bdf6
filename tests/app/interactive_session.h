#pragma once
// One interactive rodazir run on a real terminal (tmux, 80x25) in a temporary
// directory holding a fixture: start, keys, screen checks by column and row,
// and the end of the run with the directory checked against its start.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/interactive_fixture.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmux.h"

namespace interactive_fixture {

// Text printed on the terminal before the program starts: it must be back
// when the program has ended.
constexpr const char* startmarker = "SHELL SCREEN BEFORE THE RUN";

class Session : public ::testing::Test {
 protected:
  testcommon::TempDir dir;
  testcommon::Tmux tmux;
  std::map<std::string, std::string> before;

  // Writes the fixture into the directory and notes its files.
  void build(const pqdata::DataSet& data) {
    pqdata::build(dir.path(), data);
    before = testcommon::snapshot(dir.path());
  }

  // Starts rodazir without arguments, with the environment entries of
  // progenv ("NAME=value") given to the program alone; true once the main
  // menu shows.
  bool start(const std::vector<std::string>& progenv = {}) {
    std::string cmd = std::string("printf '") + startmarker + "\\n'; ";
    if (!progenv.empty()) cmd += "env ";
    for (const std::string& e : progenv) cmd += "'" + e + "' ";
    cmd += RODAZIR_BIN_DIR "/rodazir";
    if (!tmux.start(cmd, dir.path(), {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"})) return false;
    return tmux.waitfor("Polls and Questionnaires Report Generator");
  }

  // Polls until the text at column c, row r reads text; the text found.
  std::string waitat(int c, int r, const std::string& text, int timeoutms = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutms);
    std::string found;
    do {
      found = at(tmux.capture(), c, r, text.size());
      if (found == text) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return found;
  }

  // Expects the text at column c, row r (waiting for it to be drawn).
  void expectat(int c, int r, const std::string& text) {
    EXPECT_EQ(waitat(c, r, text), text) << "at column " << c << ", row " << r << "\n"
                                        << tmux.capture();
  }

  // Waits until the main menu shows with " User-ID" highlighted at the top.
  void expectmenu() {
    expectat(14, 4, " Polls and Questionnaires Report Generator ");
    expectat(19, 12, " User-ID");
    expectat(19, 13, " Polls");
    expectat(19, 14, " Questionnaires");
  }

  // Sends one key by its tmux name.
  void key(const std::string& name) { tmux.keys({name}); }

  // Types literal text.
  void type(const std::string& text) { tmux.type(text); }

  // Waits for the end: exit status 0, the terminal's screen from before the
  // run back, and the directory as it was except for the report files named
  // (which may appear or be replaced).
  void expectend(const std::set<std::string>& written = {}) {
    EXPECT_EQ(tmux.waitexit(), 0);
    // The program leaves the cursor on the bottom row, so a line printed
    // after it may scroll the first row into the history: look there too.
    std::string shown = tmux.tmux({"capture-pane", "-p", "-S", "-", "-t", "main"});
    EXPECT_NE(shown.find(startmarker), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Report Generator"), std::string::npos) << shown;
    std::map<std::string, std::string> after = testcommon::snapshot(dir.path());
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.count(name)) << name << " disappeared";
      if (written.count(name)) continue;
      EXPECT_TRUE(after[name] == bytes) << name << " changed";
    }
    for (const auto& [name, bytes] : after)
      EXPECT_TRUE(before.count(name) || written.count(name)) << name << " appeared";
  }
};

}  // namespace interactive_fixture
