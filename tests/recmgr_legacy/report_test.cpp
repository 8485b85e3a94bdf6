// rodazir reads the board's five files in legacy form as they are: each report
// has the same bytes (date line aside) as from the same records in the
// engine's own form, and the legacy files are left unchanged.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "tests/recmgr_legacy/lhfixture.h"
#include "tools/pqdata/pqdata.h"

namespace {

// Polls and a questionnaire with questions, answers of several users (so the
// answer keys hold duplicates), completions and tallies.
pqdata::DataSet dataset() {
  pqdata::DataSet d;
  d.definitions = {{"FAVORITE COLOR", 1, false}, {"SITE SURVEY", 2, false}, {"LUNCH", 1, false}};
  d.questions = {
      {"FAVORITE COLOR", 0, 4, {"Red", "Green", "Blue"}, "What is your favorite color?"},
      {"FAVORITE COLOR", 1, 7, {"Spring", "Summer", "Autumn", "Winter"}, "Pick a season\rany one"},
      {"FAVORITE COLOR", 3, 1, {}, "Say something"},
      {"SITE SURVEY", 0, 1, {}, "Your name?"},
      {"SITE SURVEY", 1, 4, {"Good", "Bad"}, "Rate us"},
      {"SITE SURVEY", 2, 1, {}, "Anything else?"},
      {"LUNCH", 0, 4, {"Soup", "Salad"}, "Lunch?"},
  };
  const char* users[] = {"John Doe", "Alice Smith", "Bob", "Carol King", "Dave"};
  for (int u = 0; u < 5; u++) {
    d.answers.push_back({"SITE SURVEY", users[u], 0, users[u]});
    d.answers.push_back({"SITE SURVEY", users[u], 1, u % 2 ? "B" : "A"});
    d.answers.push_back({"FAVORITE COLOR", users[u], 0, std::string(1, char('A' + u % 3))});
    d.answers.push_back({"FAVORITE COLOR", users[u], 3, "Line one\rline " + std::to_string(u)});
    d.completions.push_back({users[u], "SITE SURVEY"});
    d.completions.push_back({users[u], "FAVORITE COLOR"});
  }
  d.tallies = {{"FAVORITE COLOR", {{0, {2, 2, 1}}, {1, {1, 0, 3, 1}}}}, {"LUNCH", {{0, {4, 1}}}}};
  return d;
}

// The report with a leading date and time line replaced by a mark.
std::string masked(const std::string& report) {
  static const std::regex stamp("^[01][0-9]/[0-3][0-9]/[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\r\n");
  std::smatch m;
  if (!std::regex_search(report, m, stamp)) return report;
  return "@@STAMP@@\r\n" + report.substr(static_cast<size_t>(m.length(0)));
}

// Runs rodazir with args in dir and returns the report file's bytes.
std::string report(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), RODAZIR_BIN_DIR "/rodazir");
  args.insert(args.end(), {"/f", "r.txt"});
  auto r = testcommon::runprocess(args, dir, "", {}, 60000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::string bytes = testcommon::readfile(dir + "/r.txt");
  std::remove((dir + "/r.txt").c_str());
  return bytes;
}

// The names in a directory.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST(LegacyReports, SameBytesAsFromTheOwnForm) {
  testcommon::TempDir own;
  pqdata::build(own.path(), dataset());
  const std::vector<std::vector<std::string>> runs = {
      {"/p", "Favorite", "Color"}, {"/p", "Lunch"}, {"/q", "Site", "Survey"},
      {"/u", "Alice", "Smith", "/Site", "Survey"}, {"/u", "dave", "/favorite", "color"}};
  for (int form : {5, 6}) {
    SCOPED_TRACE(form == 5 ? "pre-6" : "6.x");
    testcommon::TempDir old;
    std::vector<std::string> bytes;
    for (const std::string& name : pqdata::filenames()) {
      legacygen::Plan p = lhtest::planfromfile(pqdata::filepath(own.path(), name.c_str()), form);
      if (form == 6) p.version = 0x0610;
      bytes.push_back(legacygen::build(p).bytes);
      lhtest::writefile(pqdata::filepath(old.path(), name.c_str()), bytes.back());
    }
    for (const auto& args : runs) {
      SCOPED_TRACE(args[1]);
      std::string want = masked(report(own.path(), args));
      ASSERT_GT(want.size(), 100u) << want;
      EXPECT_EQ(masked(report(old.path(), args)), want);
    }
    // Nothing beside them either (no journal, no side file).
    EXPECT_EQ(entries(old.path()).size(), pqdata::filenames().size());
    for (size_t i = 0; i < bytes.size(); i++)
      EXPECT_EQ(testcommon::readfile(pqdata::filepath(old.path(), pqdata::filenames()[i].c_str())), bytes[i])
          << pqdata::filenames()[i];
  }
}

}  // namespace
