// The formats of the Linux command line as real processes: CSV, JSON and
// HTML of the demo reports against their reviewed golden files, and the text
// report in UTF-8.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "platform/cp437.h"
#include "tests/app/batch_fixture.h"
#include "tests/app/export_fixture.h"
#include "tools/mkdemo/demodata.h"

namespace {

using batchtest::DataDir;
using batchtest::maskstamp;
using testcommon::readfile;

const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};

std::string golden(const std::string& name) {
  return readfile(std::string(RODAZIR_SOURCE_DIR) + "/tests/app/fixtures/" + name);
}

// The run's date and time in a JSON or HTML rendering, made the golden's.
std::string maskgenerated(const std::string& text) {
  static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, stamp, "2026-12-24T18:00:00");
}

TEST(CliExports, EveryFormatOfTheDemoReports) {
  DataDir d(mkdemo::demodata());
  struct Case {
    std::vector<std::string> args;
    const char* golden;
  } cases[] = {
      {{"poll", "favorite color", "--format=csv"}, "export_poll.csv"},
      {{"poll", "favorite color", "--format", "json", "-o", "-"}, "export_poll.json"},
      {{"poll", "favorite color", "--format=html"}, "export_poll.html"},
      {{"questionnaire", "new user questionnaire", "--format=csv"}, "export_quest.csv"},
      {{"questionnaire", "new user questionnaire", "--table=answers", "--format=csv"},
       "export_quest_answers.csv"},
      {{"questionnaire", "new user questionnaire", "--format=json"}, "export_quest.json"},
      {{"questionnaire", "--format=html", "new user questionnaire"}, "export_quest.html"},
      {{"user", "JOHN DOE", "favorite color", "--format=csv"}, "export_user.csv"},
      {{"user", "john doe", "favorite color", "--format=json"}, "export_user.json"},
      {{"user", "john doe", "--format=html", "favorite color"}, "export_user.html"},
      {{"poll", "favorite color", "--table=respondents", "--format=csv"}, "export_poll_respondents.csv"},
      {{"poll", "favorite color", "--format=json", "--table", "respondents"}, "export_poll_respondents.json"},
      {{"poll", "favorite color", "--format=html", "--table=respondents"}, "export_poll_respondents.html"},
      {{"questionnaire", "new user questionnaire", "--table=respondents", "--format=csv", "--csv-raw"},
       "export_quest_respondents.csv"},
      {{"questionnaire", "new user questionnaire", "--table=respondents", "--format=json"},
       "export_quest_respondents.json"},
      {{"questionnaire", "new user questionnaire", "--table=respondents", "--format=html"},
       "export_quest_respondents.html"},
  };
  for (const Case& c : cases) {
    auto r = d.run(c.args, utf8);
    EXPECT_EQ(r.status, 0) << c.golden << "\n" << r.err;
    EXPECT_EQ(r.err, "") << c.golden;
    EXPECT_EQ(maskgenerated(r.out), golden(c.golden)) << c.golden;
    EXPECT_TRUE(d.extrafiles().empty()) << c.golden;
  }
  // The same bytes into a file.
  auto r = d.run({"poll", "favorite color", "--format=json", "-o", "p.json"}, utf8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(maskgenerated(readfile(d.file("p.json"))), golden("export_poll.json"));
  EXPECT_EQ(nlohmann::json::parse(readfile(d.file("p.json")))["report"], "poll");
}

// The CSV's formula guard from the command line: on by default, off with
// --csv-raw, in the summary and the respondents table alike.
TEST(CliExports, CsvGuardsFormulasUnlessRaw) {
  DataDir d(export_fixture::hostile());
  struct Case {
    std::vector<std::string> args;
    const char* row;
  } cases[] = {
      {{"poll", "=1+1", "--format=csv"}, "\r\n'=1+1,Poll,1,\"'=HYPERLINK("},
      {{"poll", "=1+1", "--format=csv", "--csv-raw"}, "\r\n=1+1,Poll,1,\"=HYPERLINK("},
      {{"poll", "=1+1", "--format=csv", "--table=respondents"}, "\r\n'=1+1,'-2+3,D\r\n"},
      {{"poll", "=1+1", "--format=csv", "--table=respondents", "--csv-raw"}, "\r\n=1+1,-2+3,D\r\n"},
  };
  for (const Case& c : cases) {
    auto r = d.run(c.args, utf8);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.row), std::string::npos) << c.args.back() << "\n" << r.out;
  }
}

// --encoding utf-8: the board's text report, line for line, each PC
// character as its Unicode character and LF line ends.
TEST(CliExports, Utf8TextIsTheBoardsTextConverted) {
  DataDir d(mkdemo::demodata());
  const std::vector<std::vector<std::string>> reports = {
      {"poll", "favorite color"}, {"questionnaire", "new user questionnaire"},
      {"user", "josé müller", "favorite color"}};
  for (std::vector<std::string> args : reports) {
    std::vector<std::string> board = args, unicode = args;
    board.insert(board.end(), {"-o", "board.txt"});
    unicode.insert(unicode.end(), {"-o", "utf8.txt", "--encoding=utf-8"});
    ASSERT_EQ(d.run(board, utf8).status, 0) << args[1];
    auto r = d.run(unicode, utf8);
    ASSERT_EQ(r.status, 0) << args[1] << r.err;
    std::string cp437 = readfile(d.file("board.txt")), want;
    for (size_t i = 0; i < cp437.size(); i++) {
      if (cp437[i] == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
      if (cp437[i] == '\n') want += '\n';
      else want += cp437utf8(&cp437[i], 1);
    }
    std::string got = readfile(d.file("utf8.txt"));
    EXPECT_EQ(got.find('\r'), std::string::npos) << args[1];
    EXPECT_EQ(maskstamp(got), maskstamp(want)) << args[1];
  }
  // The bar glyphs of the poll report: full and half blocks.
  ASSERT_EQ(d.run({"poll", "favorite color", "-o", "utf8.txt", "--encoding", "utf-8"}, utf8).status, 0);
  EXPECT_NE(readfile(d.file("utf8.txt")).find("( 29.4%) \u2588\u2588\u2588\u2588\u2588\u2588\u258C "),
            std::string::npos);
}

// A report that is not produced: the same status and line as for text.
TEST(CliExports, FailuresAsForText) {
  DataDir d(mkdemo::demodata());
  auto r = d.run({"poll", "no such poll", "--format=csv"}, utf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rodazir: no poll or questionnaire named \"NO SUCH POLL\"\n");
  EXPECT_EQ(r.out, "");
  r = d.run({"poll", "favorite color", "--format=html", "-o", "nodir/p.html"}, utf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rodazir: cannot write the report to \"nodir/p.html\": No such file or directory\n");
  r = d.run({"poll", "favorite color", "--format=json", "-o", "qorpnqa2.dat"}, utf8);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("it is one of the record files"), std::string::npos) << r.err;
  EXPECT_TRUE(d.extrafiles().empty());
}

}  // namespace
