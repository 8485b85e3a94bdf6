// The plain fatal path of a program that sets no path (no screen): the message
// on standard error, the RODODI.OUT entry, loghook, exit 90 or 80.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/common/tempdir.h"
#include "tests/fatalbox/probe.h"

namespace {

using fatalprobe::runprobe;
using fatalprobe::stamp;

struct PlainCase {
  std::vector<std::string> args;  // after "plain"
  int status;
  std::string err;                // standard error, whole
  std::string entry;              // the log's text after the date and time
  bool hook;                      // loghook ran
};

TEST(PlainFatal, MessageOnStandardErrorEntryInTheLog) {
  const std::string open = "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqs2.dat\" (100% sure)";
  const std::string memory = "There is not enough memory to continue.";
  const PlainCase cases[] = {
      {{"fatal"}, 90, open + "\n", open, true},
      {{"lines"}, 90, "line one\nline two\n", "line one\r\nline two", true},
      {{"memfail"}, 90, memory + "\n", memory, false},
      // The hook raises a second fatal error: exit 80 without a second entry.
      {{"nested"}, 80, "FIRST ERROR\n", "FIRST ERROR", false},
      {{"opt", "bad.msg", "CRT"}, 90, "After \"CRT {\", we can't find a normal \"}\" in the .MSG file\n",
       "After \"CRT {\", we can't find a normal \"}\" in the .MSG file", true},
  };
  for (const auto& c : cases) {
    testcommon::TempDir dir;
    dir.write("bad.msg", "CRT {COLOR");
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "plain");
    auto r = runprobe(dir.path(), args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    std::string log = dir.read("RODODI.OUT");
    std::regex entry("\r\n" + stamp + " " + std::regex_replace(c.entry, std::regex(R"([()."%{}])"), "\\$&") +
                     "\r\n");
    EXPECT_TRUE(std::regex_match(log, entry)) << c.args[0] << ": " << log;
    std::string hook = "hook RODODI.OUT " + std::to_string(log.size()) + "\n";
    EXPECT_EQ(r.out.find(hook) != std::string::npos, c.hook) << c.args[0] << ": " << r.out;
  }
}

TEST(PlainFatal, ExhaustedHeapEndsThroughTheMemoryNotice) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator does not return null under a data limit";
#else
  testcommon::TempDir dir;
  auto r = runprobe(dir.path(), {"plain", "oom"});
  EXPECT_EQ(r.status, 90);
  EXPECT_EQ(r.err, "There is not enough memory to continue.\n");
  std::string log = dir.read("RODODI.OUT");
  EXPECT_TRUE(std::regex_match(log, std::regex("\r\n" + stamp + " There is not enough memory to continue\\.\r\n")))
      << log;
#endif
}

TEST(PlainFatal, UnopenableLogSendsTheEntryToStandardError) {
  testcommon::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("RODODI.OUT").c_str(), 0755), 0);  // a directory cannot be opened
  auto r = runprobe(dir.path(), {"plain", "lines"});
  EXPECT_EQ(r.status, 90);
  std::regex err("rodazir: RODODI\\.OUT cannot be written; the entry:\n" + stamp + " line one\\\\nline two\n");
  EXPECT_TRUE(std::regex_match(r.err, err)) << r.err;
}

}  // namespace
