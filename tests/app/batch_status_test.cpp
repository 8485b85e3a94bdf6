// Exit statuses and the line on standard error of reports that were not
// produced where they were asked for, in both command lines, as real
// processes on the fixture data set.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/batch_fixture.h"

namespace {

using batchtest::DataDir;

const std::string longname(120 * 1024, 'a');
const std::string longshown = "\"" + std::string(200, 'a') + "\"...";

// The last line of a text (without its line end); "" when there is none.
std::string lastline(const std::string& text) {
  if (text.empty() || text.back() != '\n') return "";
  size_t start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1, text.size() - start - 2);
}

struct FailureCase {
  const char* what;
  std::vector<std::string> slash, cli;
  std::string slashline, cliline;  // the line on standard error
  bool noprinter = false;          // run with no print spooler to reach
};

const FailureCase failures[] = {
    {"unknown name", {"/p", "Favorite", "Colour", "/f", "x.txt"}, {"poll", "favorite colour", "-o", "x.txt"},
     "rodazir: no poll or questionnaire named \"FAVORITE COLOUR\"", ""},
    {"hidden name", {"/q", "Secret", "Poll", "/f", "x.txt"}, {"questionnaire", "Secret Poll", "-o", "x.txt"},
     "rodazir: no poll or questionnaire named \"SECRET POLL\"", ""},
    {"completed but hidden", {"/u", "John", "Doe", "/Secret", "Poll", "/f", "x.txt"},
     {"user", "john doe", "secret poll", "-o", "x.txt"},
     "rodazir: no poll or questionnaire named \"SECRET POLL\"", ""},
    {"user unknown and name unknown", {"/u", "Nobody", "/No", "Such", "/f", "x.txt"},
     {"user", "nobody", "no such", "-o", "x.txt"}, "rodazir: no poll or questionnaire named \"NO SUCH\"", ""},
    {"not completed", {"/u", "Bob", "/Site", "Survey", "/f", "x.txt"}, {"user", "bob", "site survey", "-o", "x.txt"},
     "rodazir: user \"Bob\" has not completed \"SITE SURVEY\"", ""},
    {"user unknown", {"/u", "Nobody", "/Favorite", "Color", "/f", "x.txt"},
     {"user", "nobody", "favorite color", "-o", "x.txt"},
     "rodazir: user \"Nobody\" has not completed \"FAVORITE COLOR\"", ""},
    {"empty texts", {"/u", "/f", "x.txt"}, {"user", "", "", "-o", "x.txt"},
     "rodazir: no poll or questionnaire named \"F X.TXT\"",  // "/f" opens the name section
     "rodazir: no poll or questionnaire named \"\""},
    {"no name at all", {"/p"}, {"poll", ""}, "rodazir: no poll or questionnaire named \"\"", ""},
    {"controls in the name", {"/p", "Fav\x1b[2J", "/f", "x.txt"}, {"poll", "fav\x1b[2J", "-o", "x.txt"},
     "rodazir: no poll or questionnaire named \"FAV\\e[2J\"", ""},
    {"name too long", {"/p", std::string(26, 'N')}, {"poll", std::string(26, 'n')},
     "rodazir: no poll or questionnaire named \"\"",  // a word too long for the name is left out
     "rodazir: no poll or questionnaire named \"" + std::string(26, 'N') + "\""},
    {"User-ID too long", {"/u", std::string(30, 'u'), "/site survey"},
     {"user", std::string(30, 'u') + "  \t", "site survey"},
     "rodazir: user \"\" has not completed \"SITE SURVEY\"",
     "rodazir: user \"" + std::string(30, 'u') + "\" has not completed \"SITE SURVEY\""},
    {"missing folder", {"/p", "Favorite", "Color", "/f", "nodir/r.txt"},
     {"poll", "favorite color", "-o", "nodir/r.txt"},
     "rodazir: cannot write the report to \"nodir/r.txt\": No such file or directory", ""},
    {"a folder", {"/p", "Favorite", "Color", "/f", "."}, {"poll", "favorite color", "-o", "."},
     "rodazir: cannot write the report to \".\": it is a device or not a regular file", ""},
    {"a record file", {"/q", "Site", "Survey", "/f", "qorpnqs2.dat"},
     {"questionnaire", "site survey", "-o", "qorpnqs2.dat"},
     "rodazir: cannot write the report to \"qorpnqs2.dat\": it is one of the record files", ""},
    {"a 120 KB name", {"/p", "Favorite", "Color", "/f", longname}, {"poll", "favorite color", "-o", longname},
     "rodazir: cannot write the report: File name too long",
     "rodazir: cannot write the report to " + longshown + ": File name too long"},
    {"no printer", {"/p", "Favorite", "Color", "/p"}, {"poll", "favorite color", "--printer"},
     "rodazir: cannot print: the print spooler (/nonexistent/rodazir/cups.sock) cannot be reached", "", true},
};

// Status 1, the one line (last on standard error in the slash command line,
// whose notices come first; alone in the Linux one), no file written and the
// record files untouched.
TEST(BatchStatus, ReportNotProducedGivesOneAndSaysWhy) {
  for (const FailureCase& c : failures) {
    std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
    if (c.noprinter) env.push_back("CUPS_SERVER=/nonexistent/rodazir/cups.sock");
    for (bool slash : {true, false}) {
      DataDir d;
      auto r = d.run(slash ? c.slash : c.cli, env);
      std::string line = slash || c.cliline.empty() ? c.slashline : c.cliline;
      EXPECT_EQ(r.status, 1) << c.what << (slash ? " (slash)" : "");
      if (slash) EXPECT_EQ(lastline(r.err), line) << c.what << "\n" << r.err;
      else EXPECT_EQ(r.err, line + "\n") << c.what;
      if (!slash) {
        EXPECT_EQ(r.out, "") << c.what;
      }
      EXPECT_TRUE(d.extrafiles().empty()) << c.what << (slash ? " (slash)" : "");
      EXPECT_TRUE(d.recordsunchanged()) << c.what;
    }
  }
}

// A report file in a folder the user may not write to: run as another user,
// since root may write anywhere.
TEST(BatchStatus, ReadOnlyFolderGivesOne) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  DataDir d;
  ASSERT_EQ(mkdir(d.file("ro").c_str(), 0555), 0);
  chmod(d.path().c_str(), 0777);
  for (const char* f : {"qorpnqs2.dat", "qorpnqp2.dat", "qorpnqq2.dat", "qorpnqa2.dat", "qorpnqt2.dat"})
    chmod(d.file(f).c_str(), 0666);
  std::vector<std::string> asnobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                       RODAZIR_BIN_DIR "/rodazir"};
  auto help = asnobody;
  help.push_back("--version");
  if (testcommon::runprocess(help, d.path()).status != 0)
    GTEST_SKIP() << "the build directory is not readable by uid 65534";
  for (std::vector<std::string> args : {std::vector<std::string>{"/p", "Favorite", "Color", "/f", "ro/r.txt"},
                                        {"poll", "favorite color", "-o", "ro/r.txt"}}) {
    auto argv = asnobody;
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = testcommon::runprocess(argv, d.path(), "", {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 1) << args[0] << "\n" << r.err;
    EXPECT_EQ(lastline(r.err), "rodazir: cannot write the report to \"ro/r.txt\": Permission denied") << r.err;
  }
  EXPECT_EQ(access(d.file("ro/r.txt").c_str(), F_OK), -1);
}

// A report produced gives 0 and nothing on standard error in both command
// lines; a User-ID's tab is trimmed like a blank.
TEST(BatchStatus, ReportProducedGivesZero) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/p", "Favorite", "Color", "/f", "r.txt"},
        {"poll", "favorite color", "-o", "r.txt"},
        {"/u", "john doe\t", "/site survey", "/f", "r.txt"},
        {"user", "john doe\t", "site survey", "-o", "r.txt"},
        {"/u", "john\vdoe\t", "/site survey", "/f", "r.txt"},
        {"user", "john doe" + std::string(30, ' '), "site survey", "-o", "r.txt"}}) {
    DataDir d;
    auto r = d.run(args, {"LC_ALL=C.UTF-8"});
    bool vtab = args[1].find('\v') != std::string::npos;
    if (vtab) {  // a vertical tab inside the User-ID is kept: nobody of that name
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(lastline(r.err), "rodazir: user \"John\\vdoe\" has not completed \"SITE SURVEY\"");
      continue;
    }
    EXPECT_EQ(r.status, 0) << args[0] << " " << args[1] << "\n" << r.err;
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(d.extrafiles(), std::vector<std::string>{"r.txt"}) << args[0];
  }
}

}  // namespace
