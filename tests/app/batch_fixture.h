#pragma once
// The small poll-and-questionnaire data set of the batch tests, written into a
// temporary directory, and running rodazir on it as a real process.
#include <map>
#include <string>
#include <vector>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "tools/pqdata/pqdata.h"

namespace batchtest {

// Two polls (one hidden), a questionnaire, a definition of type 0 and one of
// type 9, with questions, answers of three users, completions and tallies.
pqdata::DataSet fixture();

// An expected report from tests/app/fixtures: written there as UTF-8 with LF
// line ends; returned as the program writes it (CP437 full and half blocks,
// CR LF). The first line "@@STAMP@@" stands for the date and time line.
std::string expected(const std::string& name);

// The report with its first line replaced by "@@STAMP@@" and the same line
// end (CR LF, or LF for UTF-8 text) when it is a date and time line
// "MM/DD/YYYY HH:MM:SS"; unchanged otherwise.
std::string maskstamp(const std::string& report);

// A data directory with the fixture, and rodazir run in it.
class DataDir {
 public:
  explicit DataDir(const pqdata::DataSet& data = fixture());
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // rodazir with args in the data directory, no terminal; env as runprocess.
  testcommon::ProcessResult run(const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {}) const;
  // The files now present besides the record files (names), and whether the
  // record files are byte for byte as they were after building.
  std::vector<std::string> extrafiles() const;
  bool recordsunchanged() const;

 private:
  testcommon::TempDir dir_;
  std::map<std::string, std::string> records_;
};

}  // namespace batchtest
