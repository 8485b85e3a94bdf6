// The dialogs on the headless display, with queued keys: what they return,
// what they leave in the screen cells (texts and attributes at their columns
// and rows), in the User-ID text and in the report destination.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/dialogs.h"
#include "app/reportout.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "screen/cells.h"
#include "support/keyboard.h"
#include "tests/app/interactive_fixture.h"
#include "tests/common/tempdir.h"

namespace {

class InteractiveDialogs : public ::testing::Test {
 protected:
  testcommon::TempDir dir;
  std::string oldcwd;

  static void SetUpTestSuite() {
    platform::startheadless();
    scrinit();
  }

  // Opens the standard fixture in the temporary directory, clears the
  // screen, the keys and the destination.
  void SetUp() override {
    pqdata::build(dir.path(), interactive_fixture::standard());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldcwd = cwd;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    openall();
    scrinit();  // openall's files are open; closeall releases one reference
    platform::headlessreset();
    scrclear(nullptr, 0x07);
    rout = {0, 0, -1, stdout, "", ""};
  }

  void TearDown() override {
    rsetstream(stdout);
    freechoices();
    closeall();
    for (void* buf : {(void*)comprec, (void*)defrec, (void*)questrec, (void*)ansrec}) free(buf);
    comprec = nullptr, defrec = nullptr, questrec = nullptr, ansrec = nullptr;
    EXPECT_EQ(chdir(oldcwd.c_str()), 0);
  }

  // Queues key values, then the characters of a text.
  static void keys(std::initializer_list<int> values) {
    for (int k : values) platform::queuekey(k);
  }
  static void typed(const char* text) {
    for (const char* p = text; *p; p++) platform::queuekey((unsigned char)*p);
  }

  // Character and attribute of the screen cell at column c, row r.
  static uint8_t ch(int c, int r) { return platform::cells()[(r * 80 + c) * 2]; }
  static uint8_t attr(int c, int r) { return platform::cells()[(r * 80 + c) * 2 + 1]; }

  // The characters of row r from column c, len of them.
  static std::string text(int c, int r, int len) {
    std::string s;
    for (int i = 0; i < len; i++) s.push_back(char(ch(c + i, r)));
    return s;
  }

  // The whole screen.
  static std::string screen() {
    return std::string(reinterpret_cast<const char*>(platform::cells()), platform::screenbytes);
  }
};

// The menu: the current item in 0x7E, the others in 0x3E; Down and ENTER
// give Polls; a later call restores the start screen first; ESC gives -27.
TEST_F(InteractiveDialogs, MainMenuColoursSelectionAndEsc) {
  for (int i = 0; i < screensize; i += 2) {
    startscreen[i] = 'a' + (i / 2) % 26;
    startscreen[i + 1] = 0x07;
  }
  scrrestore(startscreen, 0, screensize);
  keys({keydown, keyenter});
  EXPECT_EQ(mainmenu(), 1);
  EXPECT_EQ(text(19, 13, 7), " Polls ");
  for (int c = 19; c <= 59; c++) {
    EXPECT_EQ(attr(c, 13), 0x7E) << c;
    EXPECT_EQ(attr(c, 12), 0x3E) << c;
    EXPECT_EQ(attr(c, 14), 0x3E) << c;
  }
  scrclear(nullptr, 0x07);
  keys({keyesc});
  EXPECT_EQ(mainmenu(), -27);
  EXPECT_EQ(text(14, 4, 43), " Polls and Questionnaires Report Generator ");
  for (int c = 0; c < 80; c++) EXPECT_EQ(ch(c, 0), startscreen[c * 2]) << c;
  for (int c : {0, 11, 70, 79}) EXPECT_EQ(ch(c, 2), startscreen[(2 * 80 + c) * 2]) << c;
  EXPECT_EQ(ch(5, 20), startscreen[(20 * 80 + 5) * 2]);
  EXPECT_EQ(attr(19, 12), 0x7E);
}

// The User-ID typed in lower case is normalised, printed over the field in
// 0x0F, and the user's list is built.
TEST_F(InteractiveDialogs, EnterUidNormalisesAndBuildsList) {
  typed("pager pat");
  keys({keyenter});
  EXPECT_EQ(enteruid(), uidlist);
  EXPECT_STREQ(uidtext, "Pager Pat");
  for (int i = 9; i < uidsize; i++) EXPECT_EQ(uidtext[i], 0) << i;
  EXPECT_EQ(text(30, 12, 9), "Pager Pat");
  EXPECT_EQ(attr(30, 12), 0x0F);
  EXPECT_EQ(text(21, 12, 8), "User-ID:");
  ASSERT_EQ(choices.count, 1);
  EXPECT_STREQ(choices.items[0], " MIDDLE QUEST            ");
}

// ESC in the field, and a User-ID without a visible completion.
TEST_F(InteractiveDialogs, EnterUidEscAndNoList) {
  typed("john");
  keys({keyesc});
  EXPECT_EQ(enteruid(), uidesc);
  EXPECT_EQ(choices.count, 0);
  typed("HIDDEN HAL");
  keys({keyenter});
  EXPECT_EQ(enteruid(), uidnone);
  EXPECT_STREQ(uidtext, "Hidden Hal");
  EXPECT_EQ(choices.count, 0);
}

// The list title completed by the kind word in 0x70, the entries below it.
TEST_F(InteractiveDialogs, ChoosePqTitleAndResult) {
  ASSERT_EQ(listtype(2), 1);
  keys({keydown, keydown, keyenter});
  EXPECT_EQ(choosepq(2), 2);
  EXPECT_EQ(text(20, 6, 24), " Select a Questionnaire ");
  for (int c = 30; c <= 43; c++) EXPECT_EQ(attr(c, 6), 0x70) << c;
  EXPECT_EQ(text(25, 12, 13), " MIDDLE QUEST");
  EXPECT_EQ(attr(25, 12), 0x7E);
  EXPECT_EQ(attr(25, 10), 0x3E);
  keys({keyesc});
  EXPECT_EQ(choosepq(0), -27);
  EXPECT_EQ(text(20, 6, 32), " Select a Poll or Questionnaire ");
}

// Screen: the preset of the screen destination, the screen as it was.
TEST_F(InteractiveDialogs, ChooseDevScreenPreset) {
  rout = {0, 3, 5, stdout, "old.txt", "old.txt"};
  std::string before = screen();
  keys({keyenter});
  EXPECT_EQ(choosedev(), 1);
  EXPECT_EQ(rout.tofile, 0);
  EXPECT_EQ(rout.lines, 17);
  EXPECT_EQ(rout.count, -1);
  EXPECT_STREQ(rout.filename, "");
  EXPECT_TRUE(screen() == before);
  EXPECT_TRUE(std::string(reinterpret_cast<char*>(devscreen), screensize) == before);
}

// A character other than 1, 2 and 3 (after the digit was deleted) runs the
// report with the destination unchanged; an empty field asks again.
TEST_F(InteractiveDialogs, ChooseDevOtherCharacterAndEmptyField) {
  rout = {0, 3, 5, stdout, "keep", "keep"};
  keys({keybksp, keyenter, 'x', keyenter});
  EXPECT_EQ(choosedev(), 1);
  EXPECT_EQ(rout.lines, 3);
  EXPECT_EQ(rout.count, 5);
  EXPECT_STREQ(rout.filename, "keep");
  EXPECT_EQ(rout.tofile, 0);
}

// ESC in the device field: cancelled, nothing changed, the device window
// still on the screen.
TEST_F(InteractiveDialogs, ChooseDevEscLeavesWindow) {
  rout = {0, 3, 5, stdout, "keep", "keep"};
  keys({'3', keyesc});
  EXPECT_EQ(choosedev(), 0);
  EXPECT_EQ(rout.lines, 3);
  EXPECT_EQ(rout.count, 5);
  EXPECT_STREQ(rout.devname, "keep");
  EXPECT_EQ(text(21, 9, 33), "Where would you like to place the");
  EXPECT_EQ(text(33, 12, 9), "1. Screen");
}

// ESC in the file name dialog: cancelled with lines per page and line count
// already set, the device name emptied, the screen as before the dialog.
TEST_F(InteractiveDialogs, ChooseFileEscCancels) {
  rout = {0, 3, 5, stdout, "keep", "keep"};
  std::string before = screen();
  keys({'3', keyenter});
  typed("abc");
  keys({keyesc});
  EXPECT_EQ(choosedev(), 0);
  EXPECT_EQ(rout.lines, 17);
  EXPECT_EQ(rout.count, -1);
  EXPECT_EQ(rout.tofile, 0);
  EXPECT_STREQ(rout.devname, "");
  EXPECT_EQ(rout.stream, stdout);
  EXPECT_TRUE(screen() == before);
}

// A file name that opens becomes the stream, the file name and to-file.
TEST_F(InteractiveDialogs, ChooseFileOpensStream) {
  keys({'3', keyenter});
  typed("r.txt");
  keys({keyenter});
  EXPECT_EQ(choosedev(), 1);
  EXPECT_EQ(rout.tofile, 1);
  EXPECT_EQ(rout.lines, 17);
  EXPECT_EQ(rout.count, -1);
  EXPECT_STREQ(rout.filename, "r.txt");
  EXPECT_STREQ(rout.devname, "r.txt");
  ASSERT_NE(rout.stream, stdout);
  fputs("x\n", rout.stream);
  fflush(rout.stream);
  EXPECT_FALSE(testcommon::snapshot(dir.path()).count("r.txt"));  // named when closed whole
  rclose();
  EXPECT_EQ(dir.read("r.txt"), "x\r\n");
}

// Refused names (a device, a record file) give the file notice and the
// name is asked again; the record file keeps its bytes.
TEST_F(InteractiveDialogs, ChooseFileRefusesDeviceAndRecordFile) {
  std::string record = dir.read("qorpnqs2.dat");
  keys({'3', keyenter});
  typed("LPT1.TXT");
  keys({keyenter, 'x'});
  typed("qorpnqs2.dat");
  keys({keyenter, 'x'});
  typed("ok.txt");
  keys({keyenter});
  EXPECT_EQ(choosedev(), 1);
  EXPECT_STREQ(rout.filename, "ok.txt");
  EXPECT_TRUE(dir.read("qorpnqs2.dat") == record);
  rclose();
  EXPECT_TRUE(testcommon::snapshot(dir.path()).count("ok.txt"));
  EXPECT_FALSE(testcommon::snapshot(dir.path()).count("LPT1.TXT"));
}

}  // namespace
