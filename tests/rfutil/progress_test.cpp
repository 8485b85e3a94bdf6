// The progress lines: on standard error and only when that is a terminal
// (standard output may be the saved data), and their time left, read from a
// clock the test sets, so that no test waits for it.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/rfutil/progress.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point fakenow;
Clock::time_point fakeclock() { return fakenow; }

// A pseudo-terminal: the master to read what was written to the slave.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios t{};
    if (slave >= 0 && tcgetattr(slave, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(slave, TCSANOW, &t);
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  std::string read() const {
    std::string out;
    char b[512];
    for (ssize_t n; (n = ::read(master, b, sizeof b)) > 0;) out.append(b, static_cast<size_t>(n));
    return out;
  }
};

// fd given the file of with for the life of the object.
struct Redirect {
  int fd, saved;
  Redirect(int f, int with) : fd(f), saved(dup(f)) { dup2(with, f); }
  ~Redirect() {
    fflush(stderr);
    dup2(saved, fd);
    close(saved);
  }
};

// One progress line shown: total records, done at seconds after the start.
void run(unsigned long long total, unsigned long long done, int seconds) {
  progressclock(fakeclock);
  fakenow = Clock::time_point{} + std::chrono::hours(1);
  {
    Progress p("saved", total);
    fakenow += std::chrono::seconds(seconds);
    for (int i = 0; i < 256; i++) p.tick(done);
  }
  progressclock(nullptr);
}

TEST(Progress, OnStandardErrorWhenThatIsATerminal) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  {
    Redirect err(2, pty.slave);
    run(100, 50, 10);
  }
  std::string shown = pty.read();
  EXPECT_NE(shown.find("50 of 100 records saved, 5/s (50%), 0:10 left"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\033[K"), std::string::npos) << "cleared at the end: " << shown;
}

TEST(Progress, NothingWhenOnlyStandardOutputIsATerminal) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  char name[] = "/tmp/progressXXXXXX";
  int file = mkstemp(name);
  ASSERT_GE(file, 0);
  unlink(name);
  {
    Redirect out(1, pty.slave);
    Redirect err(2, file);
    run(100, 50, 10);
  }
  EXPECT_EQ(pty.read(), "");
  EXPECT_EQ(lseek(file, 0, SEEK_END), 0) << "nothing on standard error either";
  close(file);
}

TEST(Progress, TimeLeftPastAMinuteAndAnHour) {
  struct Case {
    int seconds;  // elapsed at half the records, so as much is left
    const char* left;
  };
  const Case cases[] = {{59, "0:59"},       {60, "1:00"},       {61, "1:01"},       {119, "1:59"},
                        {600, "10:00"},     {3599, "59:59"},    {3600, "1:00:00"},  {3661, "1:01:01"},
                        {7322, "2:02:02"},  {36000, "10:00:00"}};
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    {
      Redirect err(2, pty.slave);
      run(1000000, 500000, c.seconds);
    }
    std::string shown = pty.read();
    EXPECT_NE(shown.find(std::string("(50%), ") + c.left + " left"), std::string::npos) << c.seconds << ": " << shown;
  }
}

}  // namespace
