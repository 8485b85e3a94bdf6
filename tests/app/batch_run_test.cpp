// Batch runs of rodazir as real processes on the fixture data set, without a
// terminal (the headless display).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/app/batch_fixture.h"

namespace {

using batchtest::DataDir;
using batchtest::expected;
using batchtest::maskstamp;
using testcommon::readfile;

// Runs one batch report to a file and compares it with the expected file.
void expectreport(const std::vector<std::string>& args, const std::string& out,
                  const std::string& want) {
  DataDir d;
  auto r = d.run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Masking the date and time line makes the comparison independent of when the test runs.
  EXPECT_EQ(maskstamp(readfile(d.file(out))), expected(want));
  EXPECT_TRUE(d.recordsunchanged());
  // Equality checks both ways: the report exists under exactly this name, and no temporary or
  // other file is left beside it.
  EXPECT_EQ(d.extrafiles(), std::vector<std::string>{out});
}

TEST(BatchReports, PollSummaryToFile) {
  expectreport({"/p", "Favorite", "Color", "/f", "poll.txt"}, "poll.txt", "poll_favorite.txt");
}

TEST(BatchReports, QuestionnaireSummaryToFile) {
  // Here the name is attached to the option letter, while the poll test passes it as a separate
  // argument.
  expectreport({"/q", "site", "survey", "/fquest.txt"}, "quest.txt", "quest_survey.txt");
}

TEST(BatchReports, UserReportToFile) {
  // The second slash ends the User-ID and opens the questionnaire's name; only the third one is
  // the output option.
  expectreport({"/u", "JOHN", "DOE", "/Site", "Survey", "/f", "user.txt"}, "user.txt",
               "user_johndoe.txt");
}

TEST(BatchReports, UpperCaseSwitchesAndOptionLetter) {
  // Switches and the poll's name match in either case, giving the same report as the lower-case
  // run, but the file name keeps its case.
  expectreport({"/P", "favorite", "color", "/F", "Poll.TXT"}, "Poll.TXT", "poll_favorite.txt");
}

TEST(BatchReports, EverythingAfterTheLetterIsTheFileName) {
  // "/file x.txt": the letter F chooses a file, "ilex.txt" is its name.
  expectreport({"/p", "Favorite", "Color", "/file", "x.txt"}, "ilex.txt", "poll_favorite.txt");
}

TEST(BatchReports, ExistingFileIsReplaced) {
  DataDir d;
  {
    // The old content is long so that bytes surviving from it would break the comparison. The
    // inner block closes the stream, which flushes it before the program starts.
    std::ofstream old(d.file("poll.txt"));
    old << std::string(20000, 'o');
  }
  auto r = d.run({"/p", "Favorite", "Color", "/f", "poll.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(maskstamp(readfile(d.file("poll.txt"))), expected("poll_favorite.txt"));
}

// The header line of a report written to r.txt for the command line.
std::string headerline(const std::vector<std::string>& args) {
  DataDir d;
  std::vector<std::string> all = args;
  all.insert(all.end(), {"/f", "r.txt"});
  auto r = d.run(all);
  EXPECT_EQ(r.status, 0);
  std::string text = readfile(d.file("r.txt"));
  // The header follows the first empty line: the search finds the stamp's CR LF plus the empty
  // line's, and the 4 skips both. Without an empty line the result is "", which matches no
  // expected header.
  size_t start = text.find("\r\n\r\n");
  if (start == std::string::npos) return "";
  size_t end = text.find("\r\n", start + 4);
  return text.substr(start + 4, end - start - 4);
}

TEST(BatchReports, TypeWordsAndTheDefinitionTypeDoesNotChooseTheReport) {
  // "/p" on Site Survey still says Questionnaire and "/q" on Favorite Color still says Poll, so
  // the word comes from the stored definition and not from the switch. The last case also shows
  // the User-ID capitalized and the name in upper case.
  struct Case {
    std::vector<std::string> args;
    const char* header;
  } cases[] = {
      {{"/p", "Old", "Form"}, "Report for Questionnaire 'OLD FORM':"},
      {{"/p", "Odd", "Type"}, "Report for Questionnaire 'ODD TYPE':"},
      {{"/p", "Site", "Survey"}, "Report for Questionnaire 'SITE SURVEY':"},
      {{"/q", "Favorite", "Color"}, "Report for Poll 'FAVORITE COLOR':"},
      {{"/u", "john", "doe", "/favorite color"}, "User Report for \"John Doe\", Poll FAVORITE COLOR:"},
  };
  for (const Case& c : cases) EXPECT_EQ(headerline(c.args), c.header) << c.args[1];
}

TEST(BatchReports, QuestionnaireTalliesHaveNoResponseCount) {
  DataDir d;
  ASSERT_EQ(d.run({"/p", "Old", "Form", "/f", "r.txt"}).status, 0);
  std::string text = readfile(d.file("r.txt"));
  // The colon directly after the number is the point: a poll's heading would have a count there,
  // as in "Question #1 (8 responses):".
  EXPECT_NE(text.find("\r\nQuestion #1:\r\nOld question\r\n\r\nA ... Yes"), std::string::npos);
  EXPECT_NE(text.find("( 75.0%)"), std::string::npos);
  EXPECT_NE(text.find("( 25.0%)"), std::string::npos);
  // Without the plural s, the search catches both "response" and "responses".
  EXPECT_EQ(text.find("response"), std::string::npos);
}

TEST(BatchReports, ScreenOnlyOptionsWriteNothing) {
  // The first element names its type because the list's element type cannot be deduced from nested
  // braces alone. The cases cover an empty option, letters that choose no file, and no option; "/a
  // x.txt" must not create x.txt.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"/p", "Favorite", "Color", "/s"},
        {"/p", "Favorite", "Color", "/"},
        {"/p", "Favorite", "Color", "/w"},
        {"/p", "Favorite", "Color"},
        {"/q", "Site", "Survey", "/a", "x.txt"},
        {"/u", "John", "Doe", "/Site", "Survey", "/s"}}) {
    DataDir d;
    auto r = d.run(args);
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.out, "") << args.back();
    EXPECT_EQ(r.err, "") << args.back();
    EXPECT_TRUE(d.extrafiles().empty()) << args.back();
    EXPECT_TRUE(d.recordsunchanged());
  }
}

// Lookups that find nothing: tests/app/batch_status_test.cpp.

TEST(BatchDestination, DeviceNamesAreRefused) {
  for (const char* name : {"NUL", "con", "PRN", "sub"}) {
    DataDir d;
    // Made for every name, not just for "sub", so the same list of extra files is expected each
    // time.
    ASSERT_EQ(mkdir(d.file("sub").c_str(), 0755), 0);
    auto r = d.run({"/p", "Favorite", "Color", "/f", name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(d.extrafiles(), std::vector<std::string>{"sub"}) << name;
    EXPECT_TRUE(d.recordsunchanged());
  }
}

// Naming one of the record files (directly or by another path) as the report
// file would truncate the board's data: it is refused like a device.
TEST(BatchDestination, RecordFilesAreNeverOverwritten) {
  // The three spellings reach a record file by its plain name, through "./" and through a symbolic
  // link, so comparing the text of the names would not be enough to refuse them.
  for (const char* name : {"qorpnqs2.dat", "./qorpnqa2.dat", "link.dat"}) {
    DataDir d;
    ASSERT_EQ(symlink("qorpnqt2.dat", d.file("link.dat").c_str()), 0);
    auto r = d.run({"/p", "Favorite", "Color", "/f", name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_TRUE(d.recordsunchanged()) << name;
    // The link itself was made by the test; nothing else may appear.
    EXPECT_EQ(d.extrafiles(), std::vector<std::string>{"link.dat"}) << name;
  }
}

TEST(BatchDestination, FileThatCannotBeOpenedGoesToTheScreen) {
  DataDir d;
  auto r = d.run({"/p", "Favorite", "Color", "/f", "missing/dir/x.txt"});
  // The fallback to the screen still counts as a failure for the caller, since the report was not
  // produced where it was asked for.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(d.extrafiles().empty());
}

// No print spooler to reach: the printer notice, no report, status 1.
TEST(BatchPrinter, UnavailablePrinterShowsTheNoticeAndNoReport) {
  DataDir d;
  // The socket path does not exist, so the result does not depend on printers set up on the
  // machine. Of "/printer" the first letter already chooses the printer.
  auto r = d.run({"/q", "Site", "Survey", "/printer"}, {"CUPS_SERVER=/nonexistent/rodazir/cups.sock"});
  EXPECT_EQ(r.status, 1);
  // Plain blanks are expected here, although the screen cells of this notice hold 0xFF between the
  // words.
  EXPECT_NE(r.err.find("UNABLE TO ACCESS PRINTER!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Press any key to continue"), std::string::npos);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(d.extrafiles().empty());
}

TEST(BatchFailures, MissingRecordFileEndsInTheErrorBox) {
  DataDir d;
  // Asserted, because with the file still in place the run would produce a normal report and prove
  // nothing.
  ASSERT_EQ(remove(d.file("qorpnqt2.dat").c_str()), 0);
  auto r = d.run({"/p", "Favorite", "Color", "/f", "x.txt"});
  // A status of its own, apart from the 1 of a report that could not be delivered.
  EXPECT_EQ(r.status, 90);
  EXPECT_NE(r.err.find("qorpnqt2.dat"), std::string::npos) << r.err;
  std::string log = readfile(d.file("RODODI.OUT"));
  EXPECT_EQ(log.substr(0, 2), "\r\n");
  EXPECT_NE(log.find("qorpnqt2.dat"), std::string::npos) << log;
  // The log is the only new file, so the failed run must not leave an empty or partial x.txt
  // behind.
  EXPECT_EQ(d.extrafiles(), std::vector<std::string>{"RODODI.OUT"});
}

}  // namespace
