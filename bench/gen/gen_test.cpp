// The generated data set: the same files for the same seed, tallies that
// count the answers, a completion for exactly the users who answered, and
// every question type.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/records.h"
#include "bench/gen/dataset.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"
#include "tools/pqdata/pqdata.h"

namespace {

// Every record of a file in key 0 order.
std::vector<std::string> records(const std::string& path, uint16_t reclen) {
  uint8_t pos[recmgr::posblocksize] = {};
  std::string name = path;
  std::vector<std::string> out;
  // A file that fails to open yields an empty vector, not an error, so callers need a size check
  // of their own to notice it.
  if (recmgr::call(recmgr::opopen, pos, nullptr, nullptr, name.data(), recmgr::maxkeylen, recmgr::modereadonly))
    return out;
  std::string rec(reclen, '\0');
  uint8_t key[255];
  uint16_t len = reclen;
  for (int st = recmgr::call(recmgr::opgetfirst, pos, rec.data(), &len, key, recmgr::maxkeylen, 0); st == 0;
       st = recmgr::call(recmgr::opgetnext, pos, rec.data(), &len, key, recmgr::maxkeylen, 0)) {
    out.push_back(rec.substr(0, len));
    // The call overwrites len with the length of the record it returned, so the full buffer size
    // has to be restored before the next get.
    len = reclen;
  }
  recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0);
  return out;
}

// The record at the front of a byte string, as its structure.
template <class T>
T as(const std::string& bytes) {
  // Copying the bytes avoids reading a structure through a char pointer that may be misaligned for
  // it; bytes must hold at least sizeof(T).
  T r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

// Questionnaire types repeat every nine questions, so 12 questions reach each of the types 0 to 8;
// fewer than nine would break the type check below.
pqgen::Sizes smallsizes() {
  pqgen::Sizes s;
  s.users = 60, s.polls = 2, s.quests = 3, s.questions = 12, s.seed = 7, s.rate = 0.3;
  return s;
}

struct Files {
  std::vector<std::string> comps, defs, quests, answers, tallies;
};

// The five files of a directory.
Files readall(const std::string& dir) {
  // The initializers are positional and all of one type, so their order must follow the members of
  // Files; a swap would still compile.
  return {records(pqdata::filepath(dir, compname), complen),
          records(pqdata::filepath(dir, defname), deflen),
          records(pqdata::filepath(dir, questname), questlen),
          records(pqdata::filepath(dir, ansname), anslen),
          records(pqdata::filepath(dir, tallyname), tallylen)};
}

TEST(Pqgen, SameSeedGivesTheSameRecordsAndAnotherSeedOthers) {
  testcommon::TempDir a, b, c;
  pqgen::Sizes s = smallsizes();
  pqgen::Summary sa = pqgen::generate(a.path(), s);
  pqgen::Summary sb = pqgen::generate(b.path(), s);
  s.seed = 8;
  pqgen::generate(c.path(), s);
  Files fa = readall(a.path()), fb = readall(b.path()), fc = readall(c.path());
  // Keeps the equality checks below from passing on empty files. About 60 users * 5 definitions *
  // 0.3 gives 90 participations of 12 questions, roughly 1000 answers.
  EXPECT_GT(fa.answers.size(), 100u);
  EXPECT_EQ(long(fa.answers.size()), sa.answers);
  EXPECT_EQ(fa.answers, fb.answers);
  EXPECT_EQ(fa.quests, fb.quests);
  EXPECT_EQ(fa.tallies, fb.tallies);
  EXPECT_EQ(fa.comps, fb.comps);
  EXPECT_EQ(fa.defs, fb.defs);
  EXPECT_EQ(sa.sampleuser, sb.sampleuser);
  EXPECT_NE(fa.answers, fc.answers);
}

TEST(Pqgen, TalliesCountTheAnswersAndCompletionsMatchTheAnswerers) {
  testcommon::TempDir d;
  pqgen::Summary sum = pqgen::generate(d.path(), smallsizes());
  Files f = readall(d.path());
  std::map<std::pair<std::string, int>, int> types;
  std::set<int> seen;
  for (const std::string& q : f.quests) {
    auto r = as<QuestionRecord>(q);
    types[{r.name, r.number}] = r.type;
    seen.insert(r.type);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  std::map<std::string, std::vector<std::vector<int>>> counted;
  std::set<std::pair<std::string, std::string>> answered;
  for (const std::string& a : f.answers) {
    auto r = as<AnswerRecord>(a);
    answered.insert({r.uid, r.name});
    // Has to come before the types[] lookup below, which would insert a missing question as type
    // 0.
    ASSERT_TRUE(types.count({r.name, r.number})) << "answer to a question that does not exist";
    auto& c = counted[r.name];
    c.resize(questmax, std::vector<int>(choicecount, 0));
    // Free-text answers may contain capital letters that are not choices.
    if (!istalliedtype(types[{r.name, r.number}])) continue;
    // Separating spaces are skipped: "A C" adds one to choices 0 and 2.
    for (const char* p = r.text; *p; p++)
      if (*p >= 'A' && *p <= 'P') c[size_t(r.number)][size_t(*p - 'A')]++;
  }
  ASSERT_EQ(f.tallies.size(), f.defs.size());
  for (const std::string& t : f.tallies) {
    auto r = as<TallyRecord>(t);
    auto& c = counted[r.name];
    // A definition nobody answered gets its all-zero grid here, so its tally must be zero
    // throughout.
    c.resize(questmax, std::vector<int>(choicecount, 0));
    for (int q = 0; q < questmax; q++)
      for (int k = 0; k < choicecount; k++)
        ASSERT_EQ(r.counts[q][k], c[size_t(q)][size_t(k)]) << r.name << " question " << q << " choice " << k;
  }
  // Both sets hold (user, definition) pairs, so a user's many answers to one definition match a
  // single completion.
  std::set<std::pair<std::string, std::string>> completed;
  for (const std::string& c : f.comps) {
    auto r = as<CompletionRecord>(c);
    completed.insert({r.uid, r.name});
  }
  EXPECT_EQ(completed, answered);
  EXPECT_TRUE(completed.count({sum.sampleuser, sum.largestquest}));
}

}  // namespace
