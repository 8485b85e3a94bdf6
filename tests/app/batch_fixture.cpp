// The batch tests' data set, expected files and process runs.
#include "tests/app/batch_fixture.h"

#include <regex>

namespace batchtest {

// Definitions, questions, answers, completions and tallies of the fixture.
pqdata::DataSet fixture() {
  pqdata::DataSet d;
  d.definitions = {{"FAVORITE COLOR", 1, false}, {"SITE SURVEY", 2, false},
                   {"SECRET POLL", 1, true},     {"OLD FORM", 0, false},
                   {"ODD TYPE", 9, false}};
  // Numbers are zero-based and have gaps: FAVORITE COLOR jumps from 2 to 5, and its 100 lies
  // beyond the last number reported. A carriage return inside a text marks a line break, and the
  // empty third choice sits between two filled ones.
  d.questions = {
      {"FAVORITE COLOR", 0, 4, {"Red", "Green", "", "Blue"}, "What is your favorite color?"},
      {"FAVORITE COLOR", 1, 7, {"Spring", "Summer", "Autumn", "Winter"}, "Pick a season\rany one"},
      {"FAVORITE COLOR", 2, 8, {"Yes", "No"}, "Would you vote again?"},
      {"FAVORITE COLOR", 5, 1, {}, "Say something"},
      {"FAVORITE COLOR", 100, 4, {"Never"}, "Not reported"},
      {"SITE SURVEY", 0, 1, {}, "Your name?"},
      {"SITE SURVEY", 1, 4, {"Good", "Bad"}, "Rate us"},
      {"SITE SURVEY", 2, 3, {}, "Thanks for answering!"},
      {"SITE SURVEY", 4, 1, {}, "Anything else?"},
      {"SECRET POLL", 0, 4, {"A"}, "Secret?"},
      {"OLD FORM", 0, 4, {"Yes", "No"}, "Old question"},
      {"ODD TYPE", 0, 4, {"One"}, "Odd question"},
  };
  // Some answers are left out on purpose: Bob has none for question 1, and Alice has none for
  // question 4 of the questionnaire.
  d.answers = {
      {"SITE SURVEY", "John Doe", 0, "John"},
      {"SITE SURVEY", "John Doe", 1, "A"},
      {"SITE SURVEY", "John Doe", 2, "seen"},
      {"SITE SURVEY", "John Doe", 4, "Nothing\rat all"},
      {"SITE SURVEY", "Alice Smith", 0, "Alice\rSmith"},
      {"SITE SURVEY", "Alice Smith", 1, "B"},
      {"FAVORITE COLOR", "Bob", 0, "A"},
      {"FAVORITE COLOR", "John Doe", 0, "B"},
      {"FAVORITE COLOR", "John Doe", 1, "A"},
      {"FAVORITE COLOR", "John Doe", 5, "Hello\rworld"},
  };
  // Completions are set independently of answers: John Doe has completed the hidden SECRET POLL
  // without a single answer stored for it.
  d.completions = {{"John Doe", "SITE SURVEY"},
                   {"John Doe", "FAVORITE COLOR"},
                   {"Alice Smith", "SITE SURVEY"},
                   {"Bob", "FAVORITE COLOR"},
                   {"John Doe", "SECRET POLL"}};
  // Votes need not agree with the answers: question 0 of FAVORITE COLOR has 1 + 1 + 5 + 1 = 8
  // votes but two stored answers, and the 5 belong to the empty choice. Question 2 has a total of
  // zero, so a percentage there has nothing to divide by.
  d.tallies = {{"FAVORITE COLOR", {{0, {1, 1, 5, 1}}, {1, {1}}, {2, {0, 0}}}},
               {"SITE SURVEY", {{1, {2, 1}}}},
               {"OLD FORM", {{0, {3, 1}}}}};
  return d;
}

// UTF-8 blocks to CP437, LF to CR LF.
std::string expected(const std::string& name) {
  std::string in = testcommon::readfile(RODAZIR_SOURCE_DIR "/tests/app/fixtures/" + name);
  std::string out;
  for (size_t i = 0; i < in.size(); i++) {
    // Each block character is three bytes in UTF-8 and one in CP437. Adding 2 here and 1 in the
    // loop header steps over all three.
    if (in.compare(i, 3, "\xE2\x96\x88") == 0) out += '\xDB', i += 2;
    else if (in.compare(i, 3, "\xE2\x96\x8C") == 0) out += '\xDD', i += 2;
    else if (in[i] == '\n') out += "\r\n";
    else out += in[i];
  }
  return out;
}

std::string maskstamp(const std::string& report) {
  // The group keeps the line end as it was found, so "07/04/1999 12:00:00\r\nx" becomes
  // "@@STAMP@@\r\nx" and a wrong line end still fails a comparison.
  static const std::regex stamp("^[01][0-9]/[0-3][0-9]/[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9](\r?\n)");
  std::smatch m;
  if (!std::regex_search(report, m, stamp)) return report;
  return "@@STAMP@@" + m[1].str() + report.substr(size_t(m.length(0)));
}

// Builds the data set and remembers the record files' bytes.
DataDir::DataDir(const pqdata::DataSet& data) {
  // The snapshot must follow the build, because it is the baseline for both extrafiles and
  // recordsunchanged.
  pqdata::build(dir_.path(), data);
  records_ = testcommon::snapshot(dir_.path());
}

// rodazir as a child process in the data directory.
testcommon::ProcessResult DataDir::run(const std::vector<std::string>& args,
                                       const std::vector<std::string>& env) const {
  std::vector<std::string> argv = {RODAZIR_BIN_DIR "/rodazir"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testcommon::runprocess(argv, dir_.path(), "", env, 60000);
}

// Names present now that were not there after building.
std::vector<std::string> DataDir::extrafiles() const {
  std::vector<std::string> extra;
  // Names alone are compared here; a record file that has vanished shows up in recordsunchanged
  // instead.
  for (const auto& [name, bytes] : testcommon::snapshot(dir_.path()))
    if (!records_.count(name)) extra.push_back(name);
  return extra;
}

// The record files' bytes compared with those after building.
bool DataDir::recordsunchanged() const {
  std::map<std::string, std::string> now = testcommon::snapshot(dir_.path());
  for (const auto& [name, bytes] : records_) {
    auto it = now.find(name);
    // A missing record file counts as a change. Files that are not in the baseline are ignored, so
    // a report written beside the records does not matter.
    if (it == now.end() || it->second != bytes) return false;
  }
  return true;
}

}  // namespace batchtest
