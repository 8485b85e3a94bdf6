// The usage screen: any first argument other than the report switches.
#include <gtest/gtest.h>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"

namespace {

// The usage rows as the headless display prints them: rows 0 to 20, trailing
// blanks removed, character 255 as a plain space.
std::string usagetext() {
  std::string rows[21];
  rows[0] = "     RODAZIR - Polls and Questionnaires Report Generator";
  rows[2] = "     Usage: RODAZIR /[u/p/q/?] [options] /[s/p/w/a]";
  rows[4] = "     /u   User Report for specified User-ID and Poll or Questionnaire";
  rows[5] = "          rodazir /u <User-ID> /<Poll/Questionnaire> /<output option>";
  rows[6] = "     /p   Poll Summary Report for specified Poll";
  rows[7] = "          rodazir /p <Poll> /<output option>";
  rows[8] = "     /q   Questionnaire Summary Report for Specified Questionnaire";
  rows[9] = "          rodazir /q <Questioinnaire> /<output option>";
  rows[10] = "     /?   Display this help screen";
  rows[12] = "     Output Devices:";
  rows[14] = "     /s             Output to screen";
  rows[15] = "     /p             Output to printer";
  rows[16] = "     /f filename    Output to specified file in append mode";
  rows[18] = "     Make sure that Btrieve is loaded before running this program!";
  rows[19] = "     Load example:   btrieve /p:2048 /e";
  rows[20] = "     Unload example: tsrout or call tsrout (from a batch file)";
  std::string all;
  for (const std::string& r : rows) all += r + "\n";
  return all;
}

// Every other first argument that begins with "/", and an empty one (the
// rest are the Linux command line's).
TEST(UsageScreen, ShownForEveryOtherSlashWordAndAnEmptyFirstArgument) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/?"}, {"/uJohn", "x"}, {"/x"}, {""}, {"", "poll"}, {"/pq"}}) {
    testcommon::TempDir dir;  // no record files: none are needed
    std::vector<std::string> argv = {RODAZIR_BIN_DIR "/rodazir"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = testcommon::runprocess(argv, dir.path());
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, usagetext()) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(dir.read("RODODI.OUT"), "") << args[0];
  }
}

// The screen-mode option is read at start, before the first argument is
// looked at: a malformed option file ends even the usage screen in the error
// box, with its log entry (CR LF lines) and status 90.
TEST(UsageScreen, MalformedOptionFileEndsInTheErrorBox) {
  struct Case {
    const char* msg;
    const char* text;
  };
  for (const Case& c : {Case{"LONGOPTION {x}\r\nCRT {COLOR}\r\n",
                             "Option name \"LONGOPTI...\" is too long in the .MSG file"},
                        Case{"CRT {COLOR", "After \"CRT {\", we can't find a normal \"}\" in the .MSG file"}}) {
    testcommon::TempDir dir;
    dir.write("tqsvorex.msg", c.msg);
    auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/rodazir", "/?"}, dir.path());
    EXPECT_EQ(r.status, 90) << c.text;
    EXPECT_EQ(r.out, "") << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unexpected exit, no recovery method supplied..."), std::string::npos);
    std::string log = dir.read("RODODI.OUT");
    ASSERT_GE(log.size(), 22u) << c.text;
    // "\r\n" DD-MON-YY HH:MM:SS message "\r\n"
    EXPECT_EQ(log.substr(0, 2), "\r\n");
    EXPECT_EQ(log.substr(2 + 19), std::string(c.text) + "\r\n");
  }
}

}  // namespace
