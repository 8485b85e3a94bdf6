// The printer through a stand-in `lp` on PATH that records what it receives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dosfile.h"
#include "tests/common/tempdir.h"

namespace {

using testcommon::TempDir;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Keeps the name as a pointer, so the string must outlive the object; the tests pass literals.
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    const char* old = getenv(name);
    had = old != nullptr;
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    if (had) saved = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was not set is removed again, since an empty value would not be the same
  // state.
  ~ScopedEnv() {
    if (had) setenv(name, saved.c_str(), 1);
    else unsetenv(name);
  }

 private:
  const char* name;
  bool had = false;
  std::string saved;
};

// Puts a shell script named lp into a temporary directory that a test then places first on PATH.
// What the script writes to files there is the evidence the tests read back.
class Printer : public ::testing::Test {
 protected:
  // Must stay declared before bin, whose initialiser calls it; members are initialised in this
  // order.
  TempDir dir;
  std::string bin = dir.file("bin");

  // Installs an executable "lp" script with the given body into bin.
  void makelp(const std::string& body) {
    mkdir(bin.c_str(), 0755);
    std::string path = dir.write("bin/lp", "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }

  // The stand-in that records its standard input, arguments and queue.
  void recordinglp() {
    // Writes argument count, PRINTER and LPDEST with bars between them, then copies standard input
    // until its end, then announces a request as a real lp does.
    makelp("printf '%s|%s|%s' \"$#\" \"$PRINTER\" \"$LPDEST\" >\"" + dir.file("lp.env") +
           "\"\ncat >\"" + dir.file("lp.data") + "\"\necho request id is fake-1\n");
  }
};

TEST_F(Printer, PrnSendsTheLinesToLpWithCrLf) {
  recordinglp();
  ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
  ScopedEnv printer("PRINTER", "queue2");
  FILE* f = dosfopen("PRN", "wt");
  ASSERT_NE(f, nullptr);
  fputs("line 1\nline \x82\n", f);
  // The recorded files are read right after this, so the test relies on fclose returning only once
  // lp has finished.
  EXPECT_EQ(fclose(f), 0);
  EXPECT_EQ(dir.read("lp.data"), "line 1\r\nline \x82\r\n");
  EXPECT_EQ(dir.read("lp.env"), "0|queue2|");
}

TEST_F(Printer, LpAnnouncementStaysOffStandardOutput) {
  recordinglp();
  ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
  std::string out = dir.file("stdout.txt");
  // Text still buffered must leave before descriptor 1 changes, or it would land in the capture
  // file and fail the last check.
  fflush(stdout);
  int saved = dup(1);
  FILE* capture = fopen(out.c_str(), "w");
  ASSERT_NE(capture, nullptr);
  // The descriptor itself is replaced, not just the stream, because a child process inherits
  // descriptors.
  dup2(fileno(capture), 1);
  FILE* f = dosfopen("prn:", "w");
  // The result is only noted here: a failing ASSERT would return at once and leave descriptor 1 on
  // the capture file.
  bool opened = f != nullptr;
  if (f) {
    fputs("x\n", f);
    fclose(f);
  }
  dup2(saved, 1);
  close(saved);
  fclose(capture);
  ASSERT_TRUE(opened);
  EXPECT_EQ(dir.read("lp.data"), "x\r\n");
  EXPECT_EQ(dir.read("stdout.txt"), "");
}

TEST_F(Printer, LpGetsOnlyTheStandardDescriptors) {
  makelp("ls /proc/self/fd >\"" + dir.file("lp.fds") + "\"\ncat >/dev/null\n");
  ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
  FILE* other = fopen(dir.file("open.dat").c_str(), "w");  // inherited without O_CLOEXEC
  ASSERT_NE(other, nullptr);
  FILE* f = dosfopen("PRN", "wt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fclose(f), 0);
  fclose(other);
  // 0, 1, 2 and the one ls opens to read the directory.
  EXPECT_EQ(dir.read("lp.fds"), "0\n1\n2\n3\n");
}

TEST_F(Printer, NoLpOnPathGivesNull) {
  mkdir(bin.c_str(), 0755);
  // PATH holds only the empty directory, so an lp installed on the machine cannot be found.
  ScopedEnv path("PATH", bin);
  EXPECT_EQ(dosfopen("PRN", "wt"), nullptr);
}

TEST_F(Printer, LpThatFailsMakesCloseFail) {
  makelp("cat >/dev/null\nexit 3\n");
  ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
  FILE* f = dosfopen("PRN", "wt");
  ASSERT_NE(f, nullptr);
  fputs("page\n", f);
  // The script reads everything and then exits with 3, so the failure can only show at the close.
  EXPECT_EQ(fclose(f), EOF);
}

TEST_F(Printer, LpThatQuitsEarlyGivesAnErrorNotADeadProgram) {
  makelp("exit 0\n");
  ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
  FILE* f = dosfopen("PRN", "wt");
  ASSERT_NE(f, nullptr);
  // Up to 64 blocks of 65536 bytes make 4 MiB, more than a pipe normally buffers, so the writer
  // meets the closed end. An unhandled SIGPIPE would kill the test program here.
  std::string block(1 << 16, 'x');
  bool failed = false;
  for (int i = 0; i < 64 && !failed; i++) failed = fwrite(block.data(), 1, block.size(), f) != block.size();
  int rc = fclose(f);
  // Buffering decides whether a write or the close reports the loss, so either one counts.
  EXPECT_TRUE(failed || rc == EOF);
}

}  // namespace
