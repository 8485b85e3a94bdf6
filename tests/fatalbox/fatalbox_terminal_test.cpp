// The fatal path on a real terminal (tmux): the box while the memory notice
// waits for a key, and the box left visible after the program has ended.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/tempdir.h"
#include "tests/common/tmux.h"

namespace {

const std::string probe = RODAZIR_BIN_DIR "/fatalprobe";

TEST(FatalBoxTerminal, MemoryNoticeWaitsForAKeyThenLeavesTheBox) {
  testcommon::TempDir dir;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(probe + " memfail", dir.path(), {"LANG=C.UTF-8"}));
  // The probe draws at its own pace, so the screen must be polled for the prompt before it is
  // captured; an immediate capture could still show an empty pane.
  ASSERT_TRUE(t.waitfor("<< Press any key to proceed >>")) << t.capture();
  std::string waiting = t.capture();
  EXPECT_NE(waiting.find("There is not enough memory to continue."), std::string::npos) << waiting;
  // This row may appear only once a key has been taken, so its absence here tells the waiting
  // stage from the final one.
  EXPECT_EQ(waiting.find("Unexpected exit"), std::string::npos) << waiting;
  EXPECT_EQ(t.running(), 1);
  t.type("x");
  EXPECT_EQ(t.waitexit(), 90);
  std::string after = t.capture();
  // The two blocks are the frames at columns 7 and 9 with the gap at 8 between them; two blank
  // cells follow, so the text starts at column 12.
  EXPECT_NE(after.find("█ █  Unexpected exit, no recovery method supplied..."), std::string::npos)
      << after;
  EXPECT_NE(after.find("█ █  or install more memory, and try again."), std::string::npos) << after;
  EXPECT_TRUE(dir.read("RODODI.OUT").find("There is not enough memory to continue.\r\n") !=
              std::string::npos);
}

TEST(FatalBoxTerminal, FatalErrorEndsWithoutWaiting) {
  testcommon::TempDir dir;
  testcommon::Tmux t;
  ASSERT_TRUE(t.start(probe + " fatal", dir.path(), {"LANG=C.UTF-8"}));
  // No key is sent, so a program that waited for one would give -1 at the deadline instead of 90.
  EXPECT_EQ(t.waitexit(), 90);
  std::string after = t.capture();
  EXPECT_NE(after.find("BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqs2.dat\" (100% sure)"),
            std::string::npos)
      << after;
  EXPECT_EQ(after.find("One moment please..."), std::string::npos) << after;
}

}  // namespace
