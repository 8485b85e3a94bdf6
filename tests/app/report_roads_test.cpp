// The questionnaire report's two roads to its answers, run side by side on
// generated files: the probe walk (every key 2 User-ID probed for every
// question) and the key range of the definition's answers. Every byte of the
// report file, the number of prompts and where ESC stops the report must be
// the same, also when the files change while a prompt waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "platform/dosfile.h"
#include "platform/headless.h"
#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "screen/cells.h"
#include "tests/common/tempdir.h"
#include "tools/mkdemo/demodata.h"
#include "tools/pqdata/keylayouts.h"
#include "tools/pqdata/pqdata.h"

namespace {

constexpr const char* quest = "SURVEY";

// One generated set: the values, answer records given byte for byte, and the
// answer file's key flags changed where a set needs another layout.
struct Set {
  Set(std::string l, pqdata::DataSet d) : label(std::move(l)), data(std::move(d)) {}
  std::string label;
  pqdata::DataSet data;
  std::vector<AnswerRecord> raw;
  uint16_t key0flags = 0, key2flags = 0;  // added to the answer file's keys
  // Other key layouts: answer key 2 User-ID and number, question key 0 name,
  // number and two bytes of the unused field.
  bool key2twosegments = false, quest0threesegments = false;
  int road = answerfast;  // the road the answer section must take
};

// An answer record with the User-ID field given as 30 raw bytes.
AnswerRecord rawanswer(const char* name, const std::string& uid30, int16_t number,
                       const char* text) {
  AnswerRecord r = pqdata::makeanswer({name, "", number, text});
  std::memcpy(r.uid, uid30.data(), std::min(uid30.size(), size_t(uidsize)));
  return r;
}

// Questions of SURVEY with the given numbers (alternately plain and tallied).
void questions(pqdata::DataSet& d, const std::vector<int16_t>& numbers) {
  for (int16_t n : numbers) {
    if (n % 3 == 1) d.questions.push_back({quest, n, 4, {"Yes", "No"}, "Q" + std::to_string(n)});
    else d.questions.push_back({quest, n, 1, {}, "Question\rnumber " + std::to_string(n)});
  }
}

pqdata::DataSet base() {
  pqdata::DataSet d;
  d.definitions = {{quest, 2, false}, {"SURVEY 2", 2, false}, {"survey", 2, false}};
  d.tallies = {{quest, {{1, {2, 1}}, {4, {0, 3}}}}};
  return d;
}

// Hand-made sets, one per way the roads could part.
std::vector<Set> edgesets() {
  std::vector<Set> sets;
  {
    Set s{"case_and_blanks", base()};
    questions(s.data, {0, 1, 2, 3});
    for (std::string u : {"bob", "Bob", "BOB", "Bob ", "Bob  ", " Bob", "", "bob\tx"})
      for (int16_t n = 0; n < 4; n++) s.data.answers.push_back({quest, u, n, u + "/" + std::to_string(n)});
    s.data.answers.push_back({"survey", "Bob", 0, "other case of the name"});
    s.data.answers.push_back({"SURVEY 2", "Al", 0, "other definition"});
    s.data.answers.push_back({"SURVEY ", "Al", 1, "name with a blank"});
    sets.push_back(s);
  }
  {
    Set s{"gaps_and_missing_answers", base()};
    questions(s.data, {0, 1, 3, 4, 6});
    for (int16_t n : {0, 1, 2, 3, 4, 5, 6}) s.data.answers.push_back({quest, "Ann", n, "a"});
    for (int16_t n : {2, 3}) s.data.answers.push_back({quest, "Ben", n, "only after the gap"});
    for (int16_t n : {1}) s.data.answers.push_back({quest, "Cy", n, "no answer 0"});
    s.data.answers.push_back({"SURVEY 2", "Dee", 0, "answers elsewhere only"});
    s.data.completions = {{"Ann", quest}};  // the others have none
    sets.push_back(s);
  }
  {
    Set s{"question_0_missing", base()};
    questions(s.data, {1, 2});
    for (int16_t n : {0, 1, 2}) s.data.answers.push_back({quest, "Ann", n, "never listed"});
    sets.push_back(s);
  }
  {
    Set s{"numbers_100_and_up", base()};
    std::vector<int16_t> all;
    for (int16_t n = 0; n <= 102; n++) all.push_back(n);
    questions(s.data, all);
    for (int16_t n : {-1, 0, 98, 99, 100, 101, 32767}) s.data.answers.push_back({quest, "Ann", n, "n"});
    sets.push_back(s);
  }
  {
    Set s{"raw_fields", base()};
    questions(s.data, {0, 1, 2});
    for (int16_t n = 0; n < 3; n++) s.data.answers.push_back({quest, "Bob", n, "clean"});
    std::string dirty("Bob\0xyz", 7), dirty2("Bob\0\0\0w", 7), lone("Zed\0q", 5);
    std::string full(30, 'L'), twentynine = std::string(29, 'M') + 'x';
    s.raw.push_back(rawanswer(quest, dirty, 0, "dirty bytes after the User-ID"));
    s.raw.push_back(rawanswer("SURVEY 2", dirty2, 0, "variant from another definition"));
    s.raw.push_back(rawanswer(quest, lone, 1, "dirty, no clean twin"));
    s.raw.push_back(rawanswer(quest, full, 0, "30 bytes without terminator"));
    s.raw.push_back(rawanswer(quest, twentynine, 0, "29 characters and a stray byte"));
    s.data.answers.push_back({quest, std::string(29, 'M'), 0, "29 characters"});
    AnswerRecord badname = pqdata::makeanswer({quest, "Bob", 1, "dirty name field"});
    badname.name[std::strlen(quest) + 1] = 'x';
    s.raw.push_back(badname);
    sets.push_back(s);
  }
  {
    Set s{"duplicate_key_0", base()};
    s.road = answerprobe;
    s.key0flags = 0x0001;
    questions(s.data, {0, 1});
    for (const char* t : {"first", "second", "third"}) s.data.answers.push_back({quest, "Ann", 0, t});
    s.data.answers.push_back({quest, "Ann", 1, "one"});
    sets.push_back(s);
  }
  {
    Set s{"answer_key_2_of_two_segments", base()};
    s.key2twosegments = true;
    s.road = answerprobe;
    questions(s.data, {0, 1, 2});
    for (std::string u : {"bob", "Ann", "ann", "Zed"})
      for (int16_t n = 2; n >= 0; n--) s.data.answers.push_back({quest, u, n, u + " " + std::to_string(n)});
    s.data.answers.push_back({"SURVEY 2", "Ann", 0, "other definition"});
    sets.push_back(s);
  }
  {
    Set s{"question_key_0_of_three_segments", base()};
    s.quest0threesegments = true;
    s.road = answerprobe;
    questions(s.data, {0, 1, 2, 4});
    for (std::string u : {"bob", "Ann", "Zed"})
      for (int16_t n = 0; n < 5; n++) s.data.answers.push_back({quest, u, n, u + " " + std::to_string(n)});
    sets.push_back(s);
  }
  {
    Set s{"case_insensitive_key_2", base()};
    s.road = answerprobe;
    s.key2flags = 0x0400;
    questions(s.data, {0, 1});
    for (std::string u : {"bob", "Bob", "BOB"})
      for (int16_t n = 0; n < 2; n++) s.data.answers.push_back({quest, u, n, u});
    sets.push_back(s);
  }
  return sets;
}

// A random set: User-IDs and names from small alphabets (case and blank
// variants collide), random question numbers with gaps, answers to several
// definitions, multi-line texts, now and then a raw User-ID field.
Set randomset(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  Set s{"random_" + std::to_string(seed), base()};
  std::vector<int16_t> nums;
  for (int16_t n = 0; n < 14; n++)
    if (pick(6) != 0 || (n == 0 && pick(8) != 0)) nums.push_back(n);
  questions(s.data, nums);
  const char* stems[] = {"a", "A", "a ", " a", "ab", "Ab", "b", "B ", "", "z"};
  const char* names[] = {quest, quest, quest, "SURVEY 2", "survey"};
  for (int u = 0; u < 12; u++) {
    std::string uid = std::string(stems[pick(10)]) + (pick(2) ? std::to_string(pick(3)) : "");
    for (int k = 0; k < 6; k++) {
      int16_t n = int16_t(pick(16));
      std::string text = "t" + std::to_string(u) + (pick(4) == 0 ? "\rsecond\rthird" : "");
      s.data.answers.push_back({names[pick(5)], uid, n, text});
    }
    if (pick(5) == 0) {
      std::string raw = uid + std::string(1, '\0') + char('p' + pick(3));
      s.raw.push_back(rawanswer(quest, raw, int16_t(pick(4)), "raw"));
    }
  }
  // The same key twice is refused by key 0; keep the first of each.
  std::vector<pqdata::Answer> unique;
  for (const pqdata::Answer& a : s.data.answers) {
    bool seen = false;
    for (const pqdata::Answer& b : unique)
      seen = seen || (a.name == b.name && a.uid == b.uid && a.number == b.number);
    if (!seen) unique.push_back(a);
  }
  s.data.answers = unique;
  return s;
}

// A change made through its own handle on the answer and question files
// while a prompt waits.
struct Change {
  uint32_t atprompt = 0;  // the prompt count (rwaits) to make it at; 0: none
  int done = 0;
  std::string dir;
};
Change change;
// When set, the change at the prompt is instead: the answer file replaced by
// the file at this path (renamed over it), or removed when it is "-".
std::string replacement;

// Opens one of the files of the set for a write of its own.
void openfile(uint8_t* pos, const std::string& path) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  uint16_t len = 0;
  ASSERT_EQ(recmgr::call(recmgr::opopen, pos, nullptr, &len, name.data(), int(name.size()), 0), 0);
}

// Deletes question 2 of SURVEY and the answers of "a1" to 5, inserts an
// answer of "b" to question 3 and one of "a" to 1.
void makechange() {
  if (!replacement.empty()) {
    std::string target = pqdata::filepath(change.dir, ansname);
    if (replacement == "-") EXPECT_EQ(unlink(target.c_str()), 0);
    else EXPECT_EQ(rename(replacement.c_str(), target.c_str()), 0);
    return;
  }
  uint8_t qpos[recmgr::posblocksize] = {}, apos[recmgr::posblocksize] = {};
  openfile(qpos, pqdata::filepath(change.dir, questname));
  openfile(apos, pqdata::filepath(change.dir, ansname));
  QuestionRecord q;
  QuestionKey qk;
  questkey(&qk, quest, 2);
  uint16_t len = questlen;
  if (recmgr::call(recmgr::opgetequal, qpos, &q, &len, &qk, sizeof qk, 0) == 0)
    recmgr::call(recmgr::opdelete, qpos, nullptr, nullptr, nullptr, 0, 0);
  AnswerRecord a;
  AnswerKey ak;
  answerkey(&ak, quest, "a1", 5);
  len = anslen;
  if (recmgr::call(recmgr::opgetequal, apos, &a, &len, &ak, sizeof ak, 0) == 0)
    recmgr::call(recmgr::opdelete, apos, nullptr, nullptr, nullptr, 0, 0);
  for (const pqdata::Answer& add : {pqdata::Answer{quest, "b", 3, "added"}, pqdata::Answer{quest, "a", 1, "added"}}) {
    AnswerRecord r = pqdata::makeanswer(add);
    len = anslen;
    uint8_t key[255] = {};
    recmgr::call(recmgr::opinsert, apos, &r, &len, key, sizeof key, 0);
  }
  recmgr::call(recmgr::opclose, qpos, nullptr, nullptr, nullptr, 0, 0);
  recmgr::call(recmgr::opclose, apos, nullptr, nullptr, nullptr, 0, 0);
}

// The record manager, with the change made before the first call after the
// chosen prompt was shown.
int changingengine(int op, uint8_t* pos, void* data, uint16_t* datalen, void* key, int keylen,
                   int keynum) {
  if (change.atprompt && !change.done && rwaits() >= change.atprompt) {
    change.done = 1;
    makechange();
  }
  return recmgr::call(op, pos, data, datalen, key, keylen, keynum);
}

class ReportRoads : public testing::Test {
 protected:
  static void SetUpTestSuite() { platform::startheadless(); }

  void SetUp() override {
    platform::headlessreset();
    platform::headlessinput(-1);
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
  }
  void TearDown() override {
    rfengineset(nullptr);
    answerroadset(answerfast);
    change = Change{};
    replacement.clear();
    EXPECT_EQ(chdir(home), 0);
  }

  // Writes the set's files into a fresh directory (changed key flags through
  // the Create buffer).
  void write(const Set& s, const testcommon::TempDir& dir) {
    pqdata::DataSet first = s.data;
    bool answers = s.key0flags || s.key2flags || s.key2twosegments;
    if (answers) first.answers.clear();
    if (s.quest0threesegments) first.questions.clear();
    pqdata::build(dir.path(), first);
    if (s.quest0threesegments) {
      // Key 0 of the question file gains two bytes of the unused field.
      std::vector<uint8_t> spec = pqdata::createbuffer(questname);
      spec[16 + 16 + 4] |= uint8_t(recmgr::kfseg);
      std::vector<uint8_t> type(16, 0);
      type[0] = uint8_t(offsetof(QuestionRecord, unused) + 1), type[2] = 2, type[5] = uint8_t(recmgr::kfext >> 8), type[10] = recmgr::ktinteger;
      spec.insert(spec.end(), type.begin(), type.end());
      recreate(pqdata::filepath(dir.path(), questname), spec);
      for (const pqdata::Question& q : s.data.questions) {
        uint8_t pos[recmgr::posblocksize] = {};
        openfile(pos, pqdata::filepath(dir.path(), questname));
        QuestionRecord r = pqdata::makequestion(q);
        uint16_t len = questlen;
        uint8_t key[255] = {};
        ASSERT_EQ(recmgr::call(recmgr::opinsert, pos, &r, &len, key, sizeof key, 0), 0);
        recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0);
      }
    }
    if (answers) {
      // Recreate the answer file with the flags, then insert the same records.
      std::vector<uint8_t> spec = pqdata::createbuffer(ansname);
      for (int seg = 0; seg < 6; seg++) {
        uint16_t add = seg < 3 ? s.key0flags : seg == 5 ? s.key2flags : 0;
        spec[size_t(16 + 16 * seg + 4)] |= uint8_t(add & 0xFF);
        spec[size_t(16 + 16 * seg + 5)] |= uint8_t(add >> 8);
      }
      if (s.key2twosegments) {
        // Key 2 gains the number (position 1) after the User-ID.
        spec[16 + 16 * 5 + 4] |= uint8_t(recmgr::kfseg);
        std::vector<uint8_t> number(16, 0);
        number[0] = 1, number[2] = 2, number[4] = uint8_t(recmgr::kfdup);
        number[5] = uint8_t(recmgr::kfext >> 8), number[10] = recmgr::ktinteger;
        spec.insert(spec.end(), number.begin(), number.end());
      }
      recreate(pqdata::filepath(dir.path(), ansname), spec);
      for (const pqdata::Answer& a : s.data.answers) insert(dir, pqdata::makeanswer(a));
    }
    for (const AnswerRecord& r : s.raw) insert(dir, r);
  }
  // Replaces the file at path by an empty one made from the Create buffer.
  static void recreate(const std::string& path, std::vector<uint8_t> spec) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    uint8_t pos[recmgr::posblocksize] = {};
    uint16_t len = uint16_t(spec.size());
    ASSERT_EQ(recmgr::call(recmgr::opcreate, pos, spec.data(), &len, name.data(), int(name.size()), 0), 0);
  }
  static void insert(const testcommon::TempDir& dir, AnswerRecord r) {
    uint8_t pos[recmgr::posblocksize] = {};
    openfile(pos, pqdata::filepath(dir.path(), ansname));
    uint16_t len = anslen;
    uint8_t key[255] = {};
    ASSERT_EQ(recmgr::call(recmgr::opinsert, pos, &r, &len, key, sizeof key, 0), 0);
    recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0);
  }

  struct Outcome {
    std::string bytes;
    uint32_t prompts;
    int16_t count;
    bool operator==(const Outcome& o) const {
      return bytes == o.bytes && prompts == o.prompts && count == o.count;
    }
    friend void PrintTo(const Outcome& o, std::ostream* os) {
      *os << o.prompts << " prompts, line count " << o.count << ", report:\n" << o.bytes;
    }
  };

  // One report on the set by one road: interactive with lines per page and
  // ESC at prompt escat (0: never), or batch.
  Outcome report(const Set& s, int road, int16_t interactive, int16_t lines, uint32_t escat,
                 uint32_t changeat = 0) {
    if (changeat || written != &s) {  // a change needs the files as written
      dir = std::make_unique<testcommon::TempDir>();
      write(s, *dir);
      written = changeat ? nullptr : &s;
    }
    EXPECT_EQ(chdir(dir->path().c_str()), 0);
    change = Change{changeat ? rwaits() + changeat : 0, 0, dir->path()};
    rfengineset(changeat ? changingengine : nullptr);
    scrinit();
    openall();
    FILE* out = dosfopen("report.txt", "wt");
    EXPECT_NE(out, nullptr);
    rout = {1, lines, -1, out, "", ""};
    char key[namesize] = {};
    std::strncpy(key, reportname, namesize - 1);
    rfuse(deffile);
    EXPECT_EQ(rfobtain(defrec, key, 0, 5, 0), 1);
    platform::headlessreset();
    for (uint32_t k = 1; k < (escat ? escat : 4000); k++) platform::queuekey(' ');
    if (escat) platform::queuekey(27);
    answerroadset(road);
    uint32_t before = rwaits();
    questreport(interactive);
    taken = answerroadtaken();
    Outcome o{"", rwaits() - before, rout.count};
    platform::headlessreset();
    rout.stream = stdout;
    fclose(out);
    o.bytes = testcommon::readfile(dir->file("report.txt"));
    scrclear(nullptr, 7);
    closeall();
    for (void* p : {(void*)comprec, (void*)defrec, (void*)questrec, (void*)ansrec}) free(p);
    comprec = nullptr, defrec = nullptr, questrec = nullptr, ansrec = nullptr;
    rfengineset(nullptr);
    EXPECT_EQ(chdir(home), 0);
    return o;
  }

  // Both roads in batch use and in interactive use (no ESC, then ESC at
  // every prompt up to the twelfth and at the last).
  void compare(const Set& s) {
    SCOPED_TRACE(s.label);
    Outcome probe = report(s, answerprobe, 0, 17, 0);
    EXPECT_EQ(taken, answerprobe);
    Outcome fast = report(s, answerfast, 0, 17, 0);
    EXPECT_EQ(taken, s.road) << "the road the files allow";
    ASSERT_EQ(fast, probe) << "batch";
    for (int16_t lines : {int16_t(2), int16_t(17)}) {
      SCOPED_TRACE(lines);
      probe = report(s, answerprobe, 1, lines, 0);
      ASSERT_EQ(report(s, answerfast, 1, lines, 0), probe) << "interactive";
      std::vector<uint32_t> escs;
      for (uint32_t k = 1; k <= probe.prompts && k <= 12; k++) escs.push_back(k);
      if (probe.prompts > 12) escs.push_back(probe.prompts);
      for (uint32_t k : escs)
        ASSERT_EQ(report(s, answerfast, 1, lines, k), report(s, answerprobe, 1, lines, k))
            << "ESC at prompt " << k;
    }
  }
  char home[4096] = {};
  std::unique_ptr<testcommon::TempDir> dir;
  const Set* written = nullptr;  // the set dir holds unchanged
  int taken = -1;                // the road of the last report's answer section
  const char* reportname = quest;  // the questionnaire reported on
};

TEST_F(ReportRoads, SameReportOnTheEdgeSets) {
  std::vector<Set> sets = edgesets();
  for (const Set& s : sets) {
    compare(s);
    if (HasFatalFailure()) return;
  }
}

TEST_F(ReportRoads, SameReportOnRandomSets) {
  for (unsigned seed = 1; seed <= 16; seed++) {
    Set s = randomset(seed);
    compare(s);
    if (HasFatalFailure()) return;
  }
}

// The edge sets list something (a comparison of two empty answer sections
// would prove little): each set's report holds answers where it should.
TEST_F(ReportRoads, EdgeSetsListAnswers) {
  std::vector<Set> sets = edgesets();
  for (const Set& s : sets) {
    Outcome o = report(s, answerfast, 0, 17, 0);
    bool listed = o.bytes.find("Answers for User-ID") != std::string::npos;
    EXPECT_EQ(listed, s.label != "question_0_missing") << s.label;
  }
}

// The demo files have the standard layout: their questionnaires take the
// range walk, with the probe walk's bytes.
TEST_F(ReportRoads, DemoFilesTakeTheRangeWalk) {
  Set s{"demo", mkdemo::demodata()};
  for (const char* name : {"NEW USER QUESTIONNAIRE", "SYSOP APPRECIATION SURVEY"}) {
    SCOPED_TRACE(name);
    reportname = name;
    Outcome probe = report(s, answerprobe, 0, 17, 0);
    Outcome fast = report(s, answerfast, 0, 17, 0);
    EXPECT_EQ(taken, answerfast);
    EXPECT_EQ(fast, probe);
    EXPECT_NE(fast.bytes.find("Answers for User-ID"), std::string::npos);
  }
}

// Files changed while a prompt waits: question 2 deleted, answers added and
// deleted; the roads must see the change at the same point.
TEST_F(ReportRoads, SameReportWhenTheFilesChangeAtAPrompt) {
  Set s{"changing", base()};
  questions(s.data, {0, 1, 2, 3, 4});
  for (const char* u : {"a", "a1", "a2", "b", "c"})
    for (int16_t n = 0; n < 6; n++)
      if (!(std::string(u) == "a" && n == 1) && !(std::string(u) == "b" && n == 3))
        s.data.answers.push_back({quest, u, n, std::string(u) + " " + std::to_string(n)});
  Outcome plain = report(s, answerprobe, 1, 3, 0);
  ASSERT_GT(plain.prompts, 8u);
  int differs = 0;
  for (uint32_t at = 1; at <= plain.prompts; at++) {
    SCOPED_TRACE(at);
    Outcome probe = report(s, answerprobe, 1, 3, 0, at);
    ASSERT_EQ(report(s, answerfast, 1, 3, 0, at), probe);
    differs += probe.bytes != plain.bytes;
  }
  EXPECT_GT(differs, 0);  // the change shows in the report
}

// The answer file replaced by another (a twin spelling of a User-ID added)
// or removed while a prompt of the question section waits: the report goes
// on with the file it opened, by both roads.
TEST_F(ReportRoads, SameReportWhenTheAnswerFileIsReplacedAtAPrompt) {
  Set s{"replaced", base()};
  questions(s.data, {0, 1, 2});
  for (const char* u : {"Ann", "Bob", "Cy"})
    for (int16_t n = 0; n < 3; n++) s.data.answers.push_back({quest, u, n, std::string(u) + " " + std::to_string(n)});
  Set twin = s;
  twin.label = "replacement";
  twin.raw.push_back(rawanswer("SURVEY 2", std::string("Bob\0x", 5), 0, "twin spelling"));
  Outcome fresh = report(twin, answerfast, 1, 2, 0);
  for (const char* how : {"replaced", "removed"}) {
    SCOPED_TRACE(how);
    Outcome roads[2];
    for (int road : {answerprobe, answerfast}) {
      testcommon::TempDir other;
      write(twin, other);
      replacement = how == std::string("removed") ? "-" : pqdata::filepath(other.path(), ansname);
      roads[road == answerfast] = report(s, road, 1, 2, 0, 1);
    }
    EXPECT_EQ(roads[1], roads[0]);
    EXPECT_EQ(taken, answerfast);
    EXPECT_NE(roads[1].bytes, fresh.bytes) << "the replacement would list Bob twice";
  }
}

}  // namespace
