// The Linux command line as real processes: usage errors, help and version,
// options in any order, the data folder, standard output, the printer queue
// and the name lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <regex>
#include <sstream>

#include "tests/app/batch_fixture.h"
#include "tools/mkdemo/demodata.h"

namespace {

using batchtest::DataDir;
using batchtest::expected;
using batchtest::maskstamp;
using testcommon::readfile;

// Environment for the runs in these tests. LC_ALL overrides LANG and the other LC_ variables, so
// the UTF-8 names and the system's error texts compared below do not depend on the tester's own
// locale.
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
      {{"poll", "favorite color", "--screen", "--encoding=utf-8"},
       "--encoding applies to a report written with -o, to standard output or to the printer"},
      {{"poll", "favorite color", "--format=csv", "--table=answers"},
       "--table applies to the csv format of a questionnaire"},
      {{"questionnaire", "site survey", "--format=json", "--table=answers"},
       "--table applies to the csv format of a questionnaire"},
      {{"questionnaire", "site survey", "--format=csv", "--table=users"},
       "unknown table 'users' (give summary, answers or respondents)"},
      {{"questionnaire", "site survey", "--table=respondents"},
       "--table respondents applies to the csv, json or html of a poll or questionnaire"},
      {{"user", "bob", "site survey", "--format=csv", "--table=respondents"},
       "--table respondents applies to the csv, json or html of a poll or questionnaire"},
      {{"poll", "favorite color", "--format=json", "--csv-raw"}, "--csv-raw applies to the csv format"},
      {{"list", "users", "--csv-raw"}, "list takes no output or format option"},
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
      // A first word that is no command: the nearest command offered.
      {{"pol", "favorite color"}, "unknown command \"pol\"; did you mean \"poll\"?"},
      {{"POLL", "favorite color"}, "unknown command \"POLL\"; did you mean \"poll\"?"},
      {{"qu", "site survey"}, "unknown command \"qu\"; did you mean \"questionnaire\"?"},
      {{"questionaire", "site survey"}, "unknown command \"questionaire\"; did you mean \"questionnaire\"?"},
      {{"lsit", "polls"}, "unknown command \"lsit\"; did you mean \"list\"?"},
      {{"qestionaire", "site survey"}, "unknown command \"qestionaire\"; did you mean \"questionnaire\"?"},
      {{"qeustionnair", "x"}, "unknown command \"qeustionnair\"; did you mean \"questionnaire\"?"},
      {{"pxyz", "x"}, "unknown command \"pxyz\""},
      {{"qestionair", "x"}, "unknown command \"qestionair\""},  // three edits away
      {{"usr", "bob", "x"}, "unknown command \"usr\"; did you mean \"user\"?"},
      {{"hello"}, "unknown command \"hello\""},
      {{"u", "bob", "x"}, "unknown command \"u\""},
      {{"favorite color"}, "unknown command \"favorite color\""},
      {{"p\x1b[2J"}, "unknown command \"p\\e[2J\""},
      // Options before the command word, and unknown ones wherever they stand.
      {{"-d", ".", "pol", "x"}, "unknown command \"pol\"; did you mean \"poll\"?"},
      {{"-d", "."}, "missing command"},
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus", "poll", "favorite color"}, "unrecognized option '--bogus'"},
      {{"-p"}, "invalid option -- 'p'"},
      {{"-o", "r.txt", "list", "polls"}, "list takes no output or format option"},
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
  for (const char* word : {"-o, --output=FILE", "--printer[=QUEUE]", "--screen", "--format=F", "--encoding=E", "--table=T", "--table=respondents", "--csv-raw",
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
      {{"-d", ".", "poll", "favorite color", "-o", "r.txt"}, "poll_favorite.txt"},
      {{"--data=.", "-o", "r.txt", "--format=text", "questionnaire", "site survey"}, "quest_survey.txt"},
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

// With no output option the text goes to standard output in the locale's
// characters: UTF-8 glyphs with LF line ends (the bytes of --encoding=utf-8),
// or in the C locale the ASCII a terminal there shows, the half block of a
// bar distinct from the full one. --encoding chooses the bytes instead.
TEST(CliReports, StandardOutputInTheLocalesCharacters) {
  DataDir d;
  auto u = d.run({"poll", "favorite color"}, utf8);
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.err, "");
  EXPECT_EQ(maskstamp(u.out), readfile(RODAZIR_SOURCE_DIR "/tests/app/fixtures/poll_favorite.txt"));
  auto same = d.run({"poll", "favorite color", "-o", "-", "--encoding=utf-8"}, utf8);
  EXPECT_EQ(maskstamp(same.out), maskstamp(u.out));
  auto q = d.run({"questionnaire", "site survey", "--encoding", "cp437"}, utf8);
  EXPECT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(maskstamp(q.out), expected("quest_survey.txt"));
  EXPECT_TRUE(d.extrafiles().empty());

  DataDir demo(mkdemo::demodata());
  for (const char* locale : {"LC_ALL=C", "LC_ALL=POSIX"}) {
    auto c = demo.run({"poll", "favorite color"}, {locale});
    EXPECT_EQ(c.status, 0) << c.err;
    for (char ch : c.out) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << locale << " " << int(ch);
    EXPECT_NE(c.out.find("E ... Yellow                              ( 29.4%) ######+               \n"),
              std::string::npos)
        << locale << "\n" << c.out;
    EXPECT_NE(c.out.find("A ... Red                                 ( 23.5%) #####                 \n"),
              std::string::npos)
        << locale;
  }
  auto e = demo.run({"poll", "favorite color"}, utf8);
  EXPECT_NE(e.out.find("( 29.4%) \u2588\u2588\u2588\u2588\u2588\u2588\u258C               \n"), std::string::npos)
      << e.out;
}

// Standard output whose reader has gone (rodazir ... | head) ends the run as
// SIGPIPE ends any filter: no error box, no log entry, status 128 + 13.
TEST(CliReports, StandardOutputReaderGone) {
  DataDir d;
  // The pipe's read end is closed before rodazir starts: its first write fails.
  const char* script =
      "import os, subprocess, sys\n"
      "r, w = os.pipe(); os.close(r)\n"
      "p = subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE)\n"
      "sys.stderr.write(p.stderr.decode('utf-8', 'replace')); print(p.returncode)\n";
  for (std::vector<std::string> args : {std::vector<std::string>{"poll", "favorite color"},
                                        {"questionnaire", "site survey", "-o", "-"},
                                        {"poll", "favorite color", "--format=json"}}) {
    args.insert(args.begin(), RODAZIR_BIN_DIR "/rodazir");
    args.insert(args.begin(), {"python3", "-c", script});
    auto r = testcommon::runprocess(args, d.path(), "", utf8);
    EXPECT_EQ(r.out, "-13\n") << args[4];  // killed by SIGPIPE
    EXPECT_EQ(r.err, "") << args[4];
    EXPECT_EQ(readfile(d.file("RODODI.OUT")), "") << args[4];
  }
}

// Names and User-IDs as people type them: blanks at either end dropped and
// runs of them joined, in the Linux command line as in the board's (where
// the shell splits the words and the board joins them with one blank).
TEST(CliReports, NamesAsTypedInBothCommandLines) {
  DataDir d;
  struct Case {
    std::string uid, name;
    const char* report;
  } cases[] = {
      {"", " favorite color", "poll_favorite.txt"},
      {"", "favorite color ", "poll_favorite.txt"},
      {"", "favorite  color", "poll_favorite.txt"},
      {"", "\tFAVORITE \t COLOR\n", "poll_favorite.txt"},
      {" john  doe ", "  site   survey ", "user_johndoe.txt"},
      {"JOHN\tDOE", "Site Survey", "user_johndoe.txt"},
  };
  auto words = [](const std::string& text, const std::string& lead) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(out.empty() ? lead + w : w);
    if (out.empty()) out.push_back(lead);
    return out;
  };
  for (const Case& c : cases) {
    bool user = !c.uid.empty();
    std::vector<std::string> linux = user ? std::vector<std::string>{"user", c.uid, c.name}
                                          : std::vector<std::string>{"poll", c.name};
    linux.insert(linux.end(), {"-o", "r.txt"});
    std::vector<std::string> slash = {user ? "/u" : "/p"};
    if (user) {
      auto u = words(c.uid, "");
      slash.insert(slash.end(), u.begin(), u.end());
    }
    auto n = words(c.name, user ? "/" : "");
    slash.insert(slash.end(), n.begin(), n.end());
    slash.push_back("/fs.txt");
    auto r = d.run(linux, utf8);
    EXPECT_EQ(r.status, 0) << "[" << c.name << "] " << r.err;
    EXPECT_EQ(maskstamp(readfile(d.file("r.txt"))), expected(c.report)) << "[" << c.name << "]";
    auto s = d.run(slash, utf8);
    EXPECT_EQ(s.status, 0) << "[" << c.name << "] " << s.err;
    EXPECT_EQ(maskstamp(readfile(d.file("s.txt"))), expected(c.report)) << "[" << c.name << "]";
  }
  // A name that is not there is named as it was looked up.
  auto r = d.run({"poll", "  no\t\tsuch  poll "}, utf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rodazir: no poll or questionnaire named \"NO SUCH POLL\"\n");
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
  std::string log = readfile(d.file("RODODI.OUT"));
  EXPECT_NE(log.find("qorpnqt2.dat"), std::string::npos);
  // After the box, the message of the log entry and the status on one line.
  std::string message = log.substr(log.rfind("\r\n", log.size() - 3) + 2 + 19);
  message = message.substr(0, message.size() - 2);
  ASSERT_GT(r.err.size(), message.size());
  EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), "rodazir: " + message + " (status 90)\n") << r.err;
  EXPECT_NE(r.err.find("Unexpected exit, no recovery method supplied..."), std::string::npos) << r.err;
  EXPECT_EQ(here.read("RODODI.OUT"), "");
}

// Visible polls (type 1), visible questionnaires (type 2), the User-IDs with
// completions, in key order; CP437 as UTF-8, control bytes as their glyphs.
TEST(CliList, NamesOnePerLine) {
  // The added names are raw CP437 bytes: 0x90 is É, 0x01 the smiling face and 0x81 ü. A hex escape
  // takes in every hex digit after it, so a name with a letter from a to f there would need its
  // literal split.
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
  // The name went in as UTF-8 and is found in the report as its CP437 bytes, since a text file is
  // written in CP437 unless --encoding says otherwise.
  EXPECT_NE(readfile(d.file("r.txt")).find("Report for Poll 'CAF\x90 \x01':"), std::string::npos);
}

}  // namespace
