// Record files missing, empty, cut short, overwritten, of another record
// length or key layout than the program expects: each run ends with the
// record manager's status in the record-file layer's fatal message (or, where
// the manager has no complaint, with a sound report), never with a crash or a
// hang, and leaves every file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>
#include <regex>

#include "pqrecords/layouts.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/reliability/relfixture.h"
#include "tools/pqdata/keylayouts.h"

namespace {

using reltest::Snapshot;

// Record bytes of every record of one file in the data set.
std::vector<std::string> records(const char* file) {
  pqdata::DataSet d = reltest::dataset();
  std::vector<std::string> out;
  auto add = [&out](const auto& rec) {
    out.emplace_back(reinterpret_cast<const char*>(&rec), sizeof rec);
  };
  if (!std::strcmp(file, questname)) for (auto& q : d.questions) add(pqdata::makequestion(q));
  if (!std::strcmp(file, ansname)) for (auto& a : d.answers) add(pqdata::makeanswer(a));
  if (!std::strcmp(file, tallyname)) for (auto& t : d.tallies) add(pqdata::maketally(t));
  if (!std::strcmp(file, defname)) for (auto& x : d.definitions) add(pqdata::makedefinition(x));
  if (!std::strcmp(file, compname)) for (auto& c : d.completions) add(pqdata::makecompletion(c));
  return out;
}

// Replaces dir/file by one made from spec (a Create buffer) holding the data
// set's records cut or padded to the record length of spec.
void remake(const std::string& dir, const char* file, std::vector<uint8_t> spec) {
  std::string path = dir + "/" + file;
  unlink(path.c_str());
  uint16_t reclen = uint16_t(spec[0] | (spec[1] << 8));
  uint8_t pos[recmgr::posblocksize] = {};
  std::vector<char> key(path.begin(), path.end());
  key.push_back(0);
  uint16_t len = uint16_t(spec.size());
  ASSERT_EQ(recmgr::call(recmgr::opcreate, pos, spec.data(), &len, key.data(), int(key.size()), 0), 0);
  ASSERT_EQ(recmgr::call(recmgr::opopen, pos, nullptr, nullptr, key.data(), int(key.size()), 0), 0);
  for (std::string rec : records(file)) {
    rec.resize(reclen, 'x');
    uint16_t n = reclen;
    uint8_t kb[255];
    ASSERT_EQ(recmgr::call(recmgr::opinsert, pos, rec.data(), &n, kb, sizeof kb, 0), 0);
  }
  ASSERT_EQ(recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0), 0);
}

// The Create buffer of a file with another record length.
std::vector<uint8_t> withreclen(const char* file, uint16_t reclen) {
  std::vector<uint8_t> spec = pqdata::createbuffer(file);
  spec[0] = uint8_t(reclen & 0xFF);
  spec[1] = uint8_t(reclen >> 8);
  return spec;
}

// Overwrites n bytes at offset with bytes of a fixed random sequence.
void scribble(const std::string& path, size_t offset, size_t n) {
  std::string bytes = testcommon::readfile(path);
  std::mt19937 gen(90);
  if (bytes.size() < offset + n) bytes.resize(offset + n);
  for (size_t i = 0; i < n; i++) bytes[offset + i] = char(gen() & 0xFF);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Cuts a file to size bytes (a negative size: that many bytes off its end).
void cut(const std::string& path, long size) {
  long full = long(testcommon::readfile(path).size());
  ASSERT_EQ(truncate(path.c_str(), size < 0 ? full + size : size), 0);
}

struct BadFile {
  const char* label;
  const char* file;
  std::function<void(const std::string& dir)> damage;
  int status;           // expected exit status
  const char* message;  // expected log message (a regular expression), or null
};

// The run that reads the damaged file: the user report for the completion
// file, the questionnaire report (every other file) otherwise.
std::vector<std::string> runfor(const char* file) {
  if (!std::strcmp(file, compname)) return {"/u", "John", "Doe", "/CLUB", "SURVEY", "/f", "rep.txt"};
  return {"/q", "CLUB", "SURVEY", "/f", "rep.txt"};
}

std::string p(const std::string& dir, const char* file) { return dir + "/" + file; }

std::vector<BadFile> cases() {
  return {
      {"missing_completions", compname, [](auto& d) { unlink(p(d, compname).c_str()); }, 90,
       "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqs2\\.dat\""},
      {"missing_definitions", defname, [](auto& d) { unlink(p(d, defname).c_str()); }, 90,
       "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqp2\\.dat\""},
      {"missing_questions", questname, [](auto& d) { unlink(p(d, questname).c_str()); }, 90,
       "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqq2\\.dat\""},
      {"missing_answers", ansname, [](auto& d) { unlink(p(d, ansname).c_str()); }, 90,
       "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqa2\\.dat\""},
      {"missing_tallies", tallyname, [](auto& d) { unlink(p(d, tallyname).c_str()); }, 90,
       "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqt2\\.dat\""},
      {"empty_questions", questname, [](auto& d) { cut(p(d, questname), 0); }, 90,
       "BTRIEVE OPEN ERROR 30 ON FILE \"qorpnqq2\\.dat\""},
      {"cut_to_100_bytes", ansname, [](auto& d) { cut(p(d, ansname), 100); }, 90,
       "BTRIEVE OPEN ERROR 2 ON FILE \"qorpnqa2\\.dat\""},
      {"cut_to_one_page", ansname, [](auto& d) { cut(p(d, ansname), 4096); }, 90,
       "BTRIEVE OPEN ERROR 2 ON FILE \"qorpnqa2\\.dat\""},
      {"cut_in_the_middle", ansname, [](auto& d) { cut(p(d, ansname), 10000); }, 90,
       "BTRIEVE OPEN ERROR 2 ON FILE \"qorpnqa2\\.dat\""},
      {"last_byte_cut", ansname, [](auto& d) { cut(p(d, ansname), -1); }, 90,
       "BTRIEVE OPEN ERROR 2 ON FILE \"qorpnqa2\\.dat\""},
      {"cut_inside_the_last_page", ansname, [](auto& d) { cut(p(d, ansname), -3000); }, 90,
       "BTRIEVE OPEN ERROR 2 ON FILE \"qorpnqa2\\.dat\""},
      {"last_page_cut", ansname, [](auto& d) { cut(p(d, ansname), -4096); }, 90,
       "BTRIEVE OPEN ERROR 2 ON FILE \"qorpnqa2\\.dat\""},
      {"random_bytes", tallyname, [](auto& d) { cut(p(d, tallyname), 0), scribble(p(d, tallyname), 0, 20000); },
       90, "BTRIEVE OPEN ERROR 30 ON FILE \"qorpnqt2\\.dat\""},
      {"random_header", questname, [](auto& d) { scribble(p(d, questname), 0, 100); }, 90,
       "BTRIEVE OPEN ERROR 30 ON FILE \"qorpnqq2\\.dat\""},
      {"random_pages", questname, [](auto& d) { scribble(p(d, questname), 4096, 3 * 4096); }, 90,
       "BTRIEVE [A-Z-]+ ERROR 2 ON FILE \"qorpnqq2\\.dat\""},
      {"shorter_questions", questname, [](auto& d) { remake(d, questname, withreclen(questname, 1000)); },
       0, nullptr},
      {"longer_questions", questname, [](auto& d) { remake(d, questname, withreclen(questname, 4000)); },
       0, nullptr},
      {"longer_answers", ansname, [](auto& d) { remake(d, ansname, withreclen(ansname, 1500)); }, 0,
       nullptr},
      {"answers_without_key_2", ansname,
       [](auto& d) {
         std::vector<uint8_t> spec = pqdata::createbuffer(ansname);
         spec[4] = 2;  // keys 0 and 1 only: the last segment is key 2's
         spec.resize(spec.size() - 16);
         remake(d, ansname, spec);
       },
       90, "BTRIEVE OBTAIN ERROR 6 ON FILE \"qorpnqa2\\.dat\""},
      {"tally_key_elsewhere", tallyname,
       [](auto& d) {
         std::vector<uint8_t> spec = pqdata::createbuffer(tallyname);
         spec[16] = 27;  // key 0 over the counts instead of the name
         remake(d, tallyname, spec);
       },
       0, nullptr},
  };
}

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, StatusAndMessageNoCrashNoChange) {
  const BadFile& c = GetParam();
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  c.damage(dir.path());
  Snapshot before = reltest::snapshot(dir.path());
  auto r = reltest::runbatch(dir.path(), runfor(c.file), 15000);
  ASSERT_FALSE(r.timedout) << "hung";
  EXPECT_EQ(r.status, c.status) << r.err;
  Snapshot after = reltest::snapshot(dir.path());
  if (c.message) {
    std::string logged = reltest::lastlog(dir.path());
    EXPECT_TRUE(std::regex_match(logged, std::regex(c.message))) << logged;
    EXPECT_NE(r.err.find(logged), std::string::npos) << "box: " << r.err;
    // The report file may have been opened before the failing lookup.
    EXPECT_EQ(reltest::differences(before, reltest::without(after, {"RODODI.OUT", "rep.txt"})), "");
  } else {
    EXPECT_EQ(after.count("RODODI.OUT"), 0u) << testcommon::readfile(dir.file("RODODI.OUT"));
    EXPECT_NE(after["rep.txt"].find("CLUB SURVEY"), std::string::npos);
    EXPECT_EQ(reltest::differences(before, reltest::without(after, {"rep.txt"})), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, BadFiles, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// A file longer than the program's record length reads as the same report:
// each record is cut to the buffer and accepted.
TEST(BadFilesLength, LongerRecordsGiveTheSameReport) {
  testcommon::TempDir plain, longer;
  reltest::buildfiles(plain.path());
  reltest::buildfiles(longer.path());
  remake(longer.path(), questname, withreclen(questname, 4000));
  remake(longer.path(), ansname, withreclen(ansname, 1500));
  std::vector<std::string> args = {"/q", "CLUB", "SURVEY", "/f", "rep.txt"};
  ASSERT_EQ(reltest::runbatch(plain.path(), args).status, 0);
  ASSERT_EQ(reltest::runbatch(longer.path(), args).status, 0);
  std::string a = plain.read("rep.txt"), b = longer.read("rep.txt");
  // The first line is the date and time of the run.
  ASSERT_NE(a.find('\n'), std::string::npos);
  EXPECT_EQ(a.substr(a.find('\n')), b.substr(b.find('\n')));
}

}  // namespace
