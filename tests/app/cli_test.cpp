// The Linux command line as real processes: usage errors, help and version,
// options in any order, the data folder, standard output, the printer queue
// and the name lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <regex>

#include "tests/app/batch_fixture.h"

namespace {

using batchtest::DataDir;
using batchtest::expected;
using batchtest::maskstamp;
using testcommon::readfile;

const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};

TEST(CliUsage, ErrorsGiveTwoWithOneLineAndTheHint) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"poll"}, "missing poll name"},
      {{"questionnaire", "-o", "r.txt"}, "missing questionnaire name"},
      {{"user"}, "missing User-ID and name"},
      {{"user", "bob"}, "missing poll or questionnaire name"},
      {{"poll", "favorite", "color"}, "unexpected argument 'color' (quote a name that holds spaces)"},
      {{"poll", "favorite color", "--format=pdf"}, "unsupported format 'pdf' (give text, csv, json or html)"},
      {{"poll", "favorite color", "--format", "json", "--printer"}, "only the text format goes to the printer"},
      {{"poll", "favorite color", "--screen", "--format", "html"},
       "the screen shows the text format only; use -o FILE or -o -"},
      {{"poll", "favorite color", "--format=csv", "--encoding=cp437"}, "the csv format is always written in UTF-8"},
      {{"poll", "favorite color", "--encoding=latin1", "-o", "r.txt"},
       "unsupported encoding 'latin1' (give cp437 or utf-8)"},
      {{"poll", "favorite color", "--encoding=utf-8"}, "--encoding applies to a report written with -o"},
      {{"poll", "favorite color", "--format=csv", "--table=answers"},
       "--table applies to the csv format of a questionnaire"},
      {{"questionnaire", "site survey", "--format=json", "--table=answers"},
       "--table applies to the csv format of a questionnaire"},
      {{"questionnaire", "site survey", "--format=csv", "--table=users"},
       "unknown table 'users' (give summary or answers)"},
      {{"list", "users", "--format=csv"}, "list takes no output or format option"},
      {{"poll", "favorite color", "--bogus"}, "unrecognized option '--bogus'"},
      {{"poll", "favorite color", "--b\x1b[2J"}, "unrecognized option '--b\\e[2J'"},
      {{"poll", "favorite color", "-q"}, "invalid option -- 'q'"},
      {{"poll", "favorite color", "-o"}, "option requires an argument -- 'o'"},
      {{"poll", "favorite color", "--format"}, "option '--format' requires an argument"},
      {{"poll", "favorite color", "-o", ""}, "empty report file name"},
      {{"list"}, "list what? give polls, questionnaires or users"},
      {{"list", "pizzas"}, "cannot list 'pizzas'; give polls, questionnaires or users"},
      {{"list", "polls", "-o", "r.txt"}, "list takes no output or format option"},
      {{"list", "polls", "users"}, "unexpected argument 'users' (quote a name that holds spaces)"},
      {{"list", "--bogus", "-h"}, "unrecognized option '--bogus'"},
      {{"poll", "--", "-o", "r.txt"}, "unexpected argument 'r.txt' (quote a name that holds spaces)"},
  };
  for (const Case& c : cases) {
    DataDir d;
    auto r = d.run(c.args, utf8);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.err, std::string("rodazir: ") + c.line + "\nTry 'rodazir --help'.\n");
    EXPECT_EQ(r.out, "") << c.line;
    EXPECT_TRUE(d.extrafiles().empty()) << c.line;
  }
}

// GNU conventions: the help on standard output with status 0, from any
// position; the version line from the project's version number.
TEST(CliUsage, HelpAndVersion) {
  testcommon::TempDir empty;  // no record files: none are read
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), RODAZIR_BIN_DIR "/rodazir");
    return testcommon::runprocess(args, empty.path(), "", utf8);
  };
  auto help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: rodazir poll NAME", 0), 0u) << help.out;
  for (const char* word : {"-o, --output=FILE", "--printer[=QUEUE]", "--screen", "--format=F", "--encoding=E", "--table=T",
                           "-d, --data=DIR", "-h, --help", "-V, --version", "Exit status:",
                           "list polls", "man rodazir"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  for (std::vector<std::string> args : {std::vector<std::string>{"-h"}, {"poll", "x", "--help"},
                                        {"list", "-h", "--bogus"}}) {
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.out, help.out) << args.back();
  }
  std::string cmake = readfile(RODAZIR_SOURCE_DIR "/CMakeLists.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex("project\\(rodazir VERSION ([0-9.]+)")));
  for (std::vector<std::string> v : {std::vector<std::string>{"--version"}, {"-V", "--bogus"}}) {
    auto r = run(v);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rodazir " + m[1].str() + "\n");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(empty.read("RODODI.OUT"), "");
}

// Each spelling writes the fixture's report byte for byte (date line masked).
TEST(CliReports, OptionsInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    const char* report;
  } cases[] = {
      {{"poll", "favorite color", "-o", "r.txt"}, "poll_favorite.txt"},
      {{"poll", "-o", "r.txt", "Favorite Color", "--format", "text"}, "poll_favorite.txt"},
      {{"poll", "--output=r.txt", "--screen", "--printer", "-or.txt", "FAVORITE COLOR"}, "poll_favorite.txt"},
      {{"questionnaire", "--format=text", "--output", "r.txt", "--", "site survey"}, "quest_survey.txt"},
      {{"user", "--data=.", "-d", ".", "-o", "r.txt", "--", "JOHN DOE", "site survey"}, "user_johndoe.txt"},
      {{"user", "john doe", "-o", "r.txt", "Site Survey"}, "user_johndoe.txt"},
  };
  for (const Case& c : cases) {
    DataDir d;
    auto r = d.run(c.args, utf8);
    EXPECT_EQ(r.status, 0) << c.args[1] << "\n" << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(maskstamp(readfile(d.file("r.txt"))), expected(c.report)) << c.args[1];
    EXPECT_EQ(d.extrafiles(), std::vector<std::string>{"r.txt"});
  }
}

TEST(CliReports, StandardOutputAndScreen) {
  DataDir d;
  auto r = d.run({"questionnaire", "site survey", "-o", "-"}, utf8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(maskstamp(r.out), expected("quest_survey.txt"));
  EXPECT_EQ(r.err, "");
  auto s = d.run({"questionnaire", "site survey"}, utf8);  // the screen: no file
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_TRUE(d.extrafiles().empty());
}

// "-o -" with standard output closed: refused before any file is opened (a
// file would take the closed number and get the report), the files untouched.
TEST(CliReports, StandardOutputClosed) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"poll", "favorite color", "-o", "-"},
        std::vector<std::string>{"questionnaire", "site survey", "-o", "-", "--format", "csv"}}) {
    DataDir d;
    std::map<std::string, std::string> before;
    for (const std::string& name : pqdata::filenames()) before[name] = readfile(d.path() + "/" + name);
    args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-", RODAZIR_BIN_DIR "/rodazir"});
    auto r = testcommon::runprocess(args, d.path(), "", utf8);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "rodazir: cannot write to standard output: Bad file descriptor\n");
    for (const std::string& name : pqdata::filenames()) EXPECT_TRUE(readfile(d.path() + "/" + name) == before[name]) << name;
    EXPECT_TRUE(d.extrafiles().empty());
  }
}

// -d: the record files, the option file and the error log are in DIR; a
// relative report path is read from the folder the program started in.
TEST(CliReports, DataFolder) {
  DataDir d;
  testcommon::TempDir here;
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), RODAZIR_BIN_DIR "/rodazir");
    return testcommon::runprocess(args, here.path(), "", utf8);
  };
  auto r = run({"poll", "favorite color", "-d", d.path(), "-o", "out/r.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rodazir: cannot write the report to \"out/r.txt\": No such file or directory\n");
  ASSERT_EQ(mkdir(here.file("out").c_str(), 0755), 0);
  r = run({"poll", "favorite color", "--data", d.path(), "-o", "out/r.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(maskstamp(here.read("out/r.txt")), expected("poll_favorite.txt"));
  EXPECT_TRUE(d.extrafiles().empty());
  r = run({"list", "users", "-d", d.path() + "/none"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rodazir: cannot use the data folder \"" + d.path() + "/none\": No such file or directory\n");
  // A malformed option file in the data folder; a record file missing there.
  testcommon::TempDir other;
  other.write("tqsvorex.msg", "CRT {COLOR");
  r = run({"list", "polls", "-d", other.path()});
  EXPECT_EQ(r.status, 90);
  EXPECT_NE(r.err.find("in the .MSG file"), std::string::npos) << r.err;
  EXPECT_NE(other.read("RODODI.OUT").find(".MSG file"), std::string::npos);
  ASSERT_EQ(remove(d.file("qorpnqt2.dat").c_str()), 0);
  r = run({"poll", "favorite color", "-d", d.path(), "-o", "r.txt"});
  EXPECT_EQ(r.status, 90);
  EXPECT_NE(readfile(d.file("RODODI.OUT")).find("qorpnqt2.dat"), std::string::npos);
  EXPECT_EQ(here.read("RODODI.OUT"), "");
}

TEST(CliReports, PrinterQueue) {
  DataDir d;
  testcommon::TempDir bin;
  std::string script = "#!/bin/sh\nprintf '%s' \"$LPDEST\" > '" + bin.file("queue") + "'\ncat > '" +
                       bin.file("printed") + "'\n";
  chmod(bin.write("lp", script).c_str(), 0755);
  std::string path = "PATH=" + bin.path() + ":/usr/bin:/bin";
  auto r = d.run({"poll", "--printer=hall", "favorite color"}, {path, "LC_ALL=C.UTF-8", "-LPDEST"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string want = expected("poll_favorite.txt");
  EXPECT_EQ(readfile(bin.file("printed")), want.substr(want.find("\r\n") + 2));
  EXPECT_EQ(readfile(bin.file("queue")), "hall");
  r = d.run({"poll", "--printer", "favorite color"}, {path, "LC_ALL=C.UTF-8", "-LPDEST"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readfile(bin.file("queue")), "");
  EXPECT_TRUE(d.extrafiles().empty());
}

// Visible polls (type 1), visible questionnaires (type 2), the User-IDs with
// completions, in key order; CP437 as UTF-8, control bytes as their glyphs.
TEST(CliList, NamesOnePerLine) {
  pqdata::DataSet data = batchtest::fixture();
  data.definitions.push_back({"CAF\x90 \x01", 1, false});
  data.completions.push_back({"Z\x81rich", "SITE SURVEY"});
  DataDir d(data);
  struct Case {
    const char* what;
    std::string out;
  } cases[] = {
      {"polls", "CAF\u00C9 \u263A\nFAVORITE COLOR\n"},
      {"questionnaires", "SITE SURVEY\n"},
      {"users", "Alice Smith\nBob\nJohn Doe\nZ\u00FCrich\n"},
  };
  for (const Case& c : cases) {
    auto r = d.run({"list", c.what}, utf8);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "");
  }
  // A listed name given back finds its report.
  auto r = d.run({"poll", "CAF\u00C9 \u263A", "-o", "r.txt"}, utf8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(readfile(d.file("r.txt")).find("Report for Poll 'CAF\x90 \x01':"), std::string::npos);
}

}  // namespace
