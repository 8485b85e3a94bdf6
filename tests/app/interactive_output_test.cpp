// Interactive use on a real terminal: the output device dialog (screen,
// printer, file, other keys), the printer notice, the file name dialog with
// its refusals, and the report bytes that reach the printer or the file.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/app/interactive_session.h"
#include "tests/app/spooler_fixture.h"

namespace {

using interactive_fixture::Session;

// The poll summary of APPLE POLL as the stream receives it: CR LF line ends,
// choices padded to 35, percentages truncated, bars of full (219) and half
// (221) blocks 22 cells wide, no brackets, no date line.
std::string applereport() {
  auto bar = [](int full, int half) {
    return std::string(full, '\xDB') + std::string(half, '\xDD') +
           std::string(22 - full - half, ' ');
  };
  auto choice = [](const std::string& lc, const std::string& text) {
    return "\r\n" + lc + " ... " + text + std::string(35 - text.size(), ' ');
  };
  return "\r\nReport for Poll 'APPLE POLL':\r\n"
         "\r\nQuestion #1 (4 responses):\r\nWhich apple?\r\n" +
         choice("A", "Red") + " ( 75.0%) " + bar(16, 1) +
         choice("B", "Green") + " ( 25.0%) " + bar(5, 1) + "\r\n" +
         "\r\nQuestion #3 (2 responses):\r\nPeel it?\r\n" +
         choice("A", "Yes") + " ( 50.0%) " + bar(11, 0) +
         choice("B", "No") + " ( 50.0%) " + bar(11, 0) + "\r\n";
}

// The program's environment on the test's spooler, printing on its raw queue.
std::vector<std::string> onraw(const spooler::Spooler& sp) {
  std::vector<std::string> env;
  for (const auto& e : sp.env())
    if (e[0] != '-') env.push_back(e);
  env.push_back("LPDEST=raw");
  return env;
}

class InteractiveOutput : public Session {
 protected:
  // From the main menu to the device dialog of APPLE POLL.
  void todevice() {
    key("Down");
    key("Enter");
    expectat(25, 10, " APPLE POLL");
    key("Enter");
    expectat(21, 9, "Where would you like to place the");
    expectat(33, 12, "1. Screen");
    expectat(21, 16, "Please enter your answer now:");
    expectat(51, 16, "1");
  }

  // Answers the two paging prompts of the APPLE POLL report on the screen or
  // to a file (17 lines per page: one prompt after each question).
  void pagethrough() {
    const std::string prompt = "<< Hit Any Key to Continue or ESC to abort >>";
    expectat(2, 1, "Poll Summary Report for Poll \"APPLE POLL\"");
    expectat(18, 23, prompt);
    ASSERT_TRUE(tmux.waitfor("Question #1 (4 responses):")) << tmux.capture();
    key("Space");
    ASSERT_TRUE(tmux.waitfor("Question #3 (2 responses):")) << tmux.capture();
    expectat(18, 23, prompt);
    key("Space");
    expectmenu();
  }

  // Answers every paging prompt until the menu is back (the printer has no
  // lines per page, so its prompts come after single choice lines); 1 when
  // more than one prompt came for a question.
  int pageall() {
    const std::string prompt = "<< Hit Any Key to Continue or ESC to abort >>";
    expectat(2, 1, "Poll Summary Report for Poll \"APPLE POLL\"");
    int extra = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string screen = tmux.capture();
      if (screen.find("Report Generator") != std::string::npos) break;
      if (interactive_fixture::at(screen, 18, 23, prompt.size()) == prompt) {
        if (screen.find("B ... Green") == std::string::npos &&
            screen.find("Question #1") != std::string::npos)
          extra = 1;  // a prompt before question 1 was complete
        key("Space");
        tmux.waitgone(prompt, 300);
      }
    }
    expectmenu();
    return extra;
  }

  // 1 when the program holds the file open (one of its descriptors).
  bool isopen(const std::string& path) {
    pid_t pid = tmux.programpid();
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fds.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
      char target[4096];
      ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, size_t(n)) == path) found = true;
    }
    closedir(d);
    return found;
  }

  // The list is back and neither the device nor the file name window shows.
  void expectlist() {
    ASSERT_TRUE(tmux.waitgone("What is the file name")) << tmux.capture();
    ASSERT_TRUE(tmux.waitgone("Where would you like")) << tmux.capture();
    expectat(20, 6, " Select a Poll ");
    expectat(25, 10, " APPLE POLL");
  }

  // From the device dialog into the file name dialog.
  void tofilename() {
    type("3");
    expectat(51, 16, "3");
    key("Enter");
    expectat(24, 10, "What is the file name you want");
    expectat(24, 11, "to use for this report?");
    expectat(24, 12, "File name:");
  }

  // Types a name that the file dialog refuses; the notice, then the field
  // empty again.
  void refused(const std::string& name) {
    type(name);
    key("Enter");
    expectat(27, 10, "UNABLE TO ACCESS FILE!");
    expectat(26, 11, "Press any key to continue");
    key("x");
    ASSERT_TRUE(tmux.waitgone("UNABLE")) << tmux.capture();
    expectat(24, 10, "What is the file name you want");
    expectat(35, 12, std::string(14, ' '));
  }
};

// Only 1, 2 and 3 enter the device field, each replacing the digit there;
// ESC in the device dialog goes back to the list.
TEST_F(InteractiveOutput, DeviceDigitReplacesPresetEscBackToList) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  todevice();
  type("2");
  expectat(51, 16, "2");
  type("x9");
  expectat(51, 16, "2");
  type("3");
  expectat(51, 16, "3");
  key("Escape");
  expectlist();
  key("Escape");
  expectmenu();
  key("Escape");
  expectend();
}

// Screen output: the report in the frame with its prompts, then the menu;
// no file is written.
TEST_F(InteractiveOutput, ScreenChoiceShowsReportOnly) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  todevice();
  key("Enter");
  pagethrough();
  key("Escape");
  expectend();
}

// Without a print spooler to reach the printer notice shows and the list is back.
TEST_F(InteractiveOutput, PrinterUnavailableNoticeBackToList) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start({"CUPS_SERVER=/nonexistent/rodazir/cups.sock"}));
  todevice();
  type("2");
  key("Enter");
  expectat(23, 8, "UNABLE TO ACCESS PRINTER!");
  expectat(23, 9, "Press any key to continue");
  key("x");
  ASSERT_TRUE(tmux.waitgone("UNABLE")) << tmux.capture();
  expectlist();
  key("Escape");
  expectmenu();
  key("Escape");
  expectend();
}

// The printer is a queue of the spooler: the report reaches its raw device
// whole, as the board's bytes.
TEST_F(InteractiveOutput, PrinterReceivesReport) {
  spooler::Spooler sp;
  ASSERT_EQ(sp.failed(), "");
  build(interactive_fixture::standard());
  ASSERT_TRUE(start(onraw(sp)));
  todevice();
  type("2");
  key("Enter");
  EXPECT_EQ(pageall(), 1);
  key("Escape");
  expectend();
  auto jobs = sp.rawjobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], applereport());
}

// A job the spooler does not print (its queue's filter fails): the report
// runs, then the printer notice shows until a key and the menu is back;
// nothing is left in the queue to print later.
TEST_F(InteractiveOutput, FailedPrintJobShowsTheNoticeAfterTheReport) {
  spooler::Spooler sp;
  ASSERT_EQ(sp.failed(), "");
  ASSERT_TRUE(sp.addbrokenqueue("broken"));
  build(interactive_fixture::standard());
  std::vector<std::string> env = onraw(sp);
  env.back() = "LPDEST=broken";
  ASSERT_TRUE(start(env));
  todevice();
  type("2");
  key("Enter");
  expectat(2, 1, "Poll Summary Report for Poll \"APPLE POLL\"");
  const std::string prompt = "<< Hit Any Key to Continue or ESC to abort >>";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string screen = tmux.capture();
    if (screen.find("UNABLE") != std::string::npos) break;  // the notice (its blanks are the PC's 255)
    if (interactive_fixture::at(screen, 18, 23, prompt.size()) == prompt) {
      key("Space");
      tmux.waitgone(prompt, 300);
    }
  }
  expectat(23, 8, "UNABLE TO ACCESS PRINTER!");
  key("x");
  expectmenu();
  key("Escape");
  expectend();
  EXPECT_EQ(sp.client({"lpstat", "-W", "not-completed", "-o"}).out, "");
}

// The file name dialog refuses PRN, a directory and a record file, then
// writes the report into the file named, replacing what was there.
TEST_F(InteractiveOutput, FileDialogRefusesDevicesThenWritesFile) {
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  dir.write("old.txt", "OLD CONTENT\r\n");
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  todevice();
  tofilename();
  refused("PRN");
  refused("sub");
  refused("qorpnqp2.dat");
  type("old.txt");
  key("Enter");
  pagethrough();
  key("Escape");
  expectend({"old.txt"});
  EXPECT_EQ(dir.read("old.txt"), applereport());
}

// ESC in the file name dialog goes back to the list, not to the device
// dialog, and writes nothing.
TEST_F(InteractiveOutput, EscInFileNameBackToList) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  todevice();
  tofilename();
  type("abc.txt");
  key("Escape");
  expectlist();
  key("Escape");
  expectmenu();
  key("Escape");
  expectend();
}

// A second report to a file after a first one: both files hold their own
// report whole, each closed (and in place) as soon as its report ends.
TEST_F(InteractiveOutput, SecondFileReplacesFirstStream) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  todevice();
  tofilename();
  type("one.txt");
  key("Enter");
  pagethrough();
  EXPECT_EQ(dir.read("one.txt"), applereport());
  EXPECT_FALSE(isopen(dir.file("one.txt")));
  todevice();
  tofilename();
  type("two.txt");
  key("Enter");
  pagethrough();
  EXPECT_EQ(dir.read("two.txt"), applereport());
  EXPECT_FALSE(isopen(dir.file("one.txt")));
  EXPECT_FALSE(isopen(dir.file("two.txt")));
  key("Escape");
  expectend({"one.txt", "two.txt"});
  EXPECT_EQ(dir.read("one.txt"), applereport());
  EXPECT_EQ(dir.read("two.txt"), applereport());
}

// A file chosen after the printer closes the printer stream: the job is
// printed whole while the program still runs.
TEST_F(InteractiveOutput, FileAfterPrinterClosesPrinter) {
  spooler::Spooler sp;
  ASSERT_EQ(sp.failed(), "");
  build(interactive_fixture::standard());
  ASSERT_TRUE(start(onraw(sp)));
  todevice();
  type("2");
  key("Enter");
  pageall();
  todevice();
  tofilename();
  type("f.txt");
  key("Enter");
  pagethrough();
  auto jobs = sp.rawjobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], applereport());
  key("Escape");
  expectend({"f.txt"});
  EXPECT_EQ(dir.read("f.txt"), applereport());
}

}  // namespace
