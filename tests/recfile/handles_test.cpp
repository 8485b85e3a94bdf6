// Descriptors, the current-file stack, Open repetitions and key lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "support/fatal.h"
#include "tests/common/tempdir.h"
#include "tests/recfile/childrun.h"
#include "tests/recfile/fakeengine.h"
#include "recmgr/codes.h"

namespace {

// Starts every test with the stand-in engine and an empty stack.
class Handles : public ::testing::Test {
 protected:
  // install() replaces the whole engine state, so the key layout has to be set after it. The
  // layout is one key of a single 26-byte segment, which rfopen reads through Stat.
  void SetUp() override {
    fake::install();
    fake::engine().nkeys = 1;
    fake::engine().segments = {{26, false}};
    std::fill(rfstack, rfstack + rfdepth, nullptr);
    rfcur = nullptr;
    // Some tests put countopens into this global hook, and TearDown restores the saved one so that
    // it does not leak into later tests.
    oldhook = loghook;
  }
  void TearDown() override {
    loghook = oldhook;
    std::fill(rfstack, rfstack + rfdepth, nullptr);
    rfcur = nullptr;
    fake::uninstall();
  }
  testcommon::TempDir dir;
  void (*oldhook)(const char*) = nullptr;
};

// Writes the number of Open calls made so far next to the log (fatal path hook).
void countopens(const char*) {
  // The path is relative, and the tests read the file back from the directory they hand to
  // runchild. The count goes through a file because the calls are made in the child.
  std::ofstream("opens.txt") << fake::engine().count(0);
}

// Each rfopen makes its file current and pushes it on top of the stack, so entry i holds file 4 -
// i and the places below the fifth stay null.
TEST_F(Handles, FiveOpensStackLastFirst) {
  const char* names[5] = {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat"};
  RecFile* f[5];
  for (int i = 0; i < 5; ++i) f[i] = rfopen(names[i], 40, nullptr);
  EXPECT_EQ(rfcur, f[4]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rfstack[i], f[4 - i]) << i;
  for (int i = 5; i < rfdepth; ++i) EXPECT_EQ(rfstack[i], nullptr) << i;
  const auto& calls = fake::engine().calls;
  ASSERT_EQ(calls.size(), 10u);  // Open and Stat per file
  for (int i = 0; i < 5; ++i) {
    // Calls come in pairs, the Open of file i at 2 * i and its Stat right after it.
    const fake::Call& open = calls[2 * i];
    const fake::Call& stat = calls[2 * i + 1];
    EXPECT_EQ(open.op, 0);
    EXPECT_EQ(open.key, names[i]);
    EXPECT_EQ(open.keynum, 0);
    EXPECT_EQ(open.datalen, 0);
    // Addresses are compared, not contents: the engine must work on the descriptor's own position
    // block, not on a copy.
    EXPECT_EQ(open.pos, f[i]->pos);
    EXPECT_EQ(stat.op, 15);
    EXPECT_EQ(stat.datalen, 665);
    EXPECT_EQ(stat.pos, f[i]->pos);
    EXPECT_STREQ(f[i]->name, names[i]);
    EXPECT_EQ(f[i]->reclen, 40);
    EXPECT_EQ(f[i]->keylen[0], 26);
  }
  for (RecFile* x : f) rfclose(x);
  EXPECT_EQ(fake::engine().count(1), 5);
}

// After eleven uses the stack holds a[10] down to a[1], and a[0] has dropped off the end. Each
// rfback moves the entries up and leaves the last one in place, so nine bring a[1] to the top and
// the tenth finds a[1] again. None of this reaches the engine.
TEST_F(Handles, ElevenUsesForgetTheFirstTenBacksRepeatTheOldest) {
  RecFile a[11] = {};
  for (RecFile& x : a) rfuse(&x);
  EXPECT_EQ(rfcur, &a[10]);
  for (int i = 0; i < rfdepth; ++i) EXPECT_EQ(rfstack[i], &a[10 - i]) << i;
  for (int i = 0; i < 10; ++i) rfback();
  EXPECT_EQ(rfcur, &a[1]);
  for (int i = 0; i < rfdepth; ++i) EXPECT_EQ(rfstack[i], &a[1]) << i;
  EXPECT_TRUE(fake::engine().calls.empty());
}

// With one file used, a single rfback brings a null entry to the top. The lookups must then answer
// 0 by themselves, without a call to the engine.
TEST_F(Handles, BackPastEveryFileLeavesNoCurrentFileAndLookupsAnswerNotFound) {
  RecFile a = {};
  rfuse(&a);
  rfback();
  EXPECT_EQ(rfcur, nullptr);
  char buf[64] = {};
  EXPECT_EQ(rfquery(nullptr, 0, 62), 0);
  EXPECT_EQ(rfquerynp(56), 0);
  EXPECT_EQ(rfobtain(buf, "SMITH", 0, recmgr::opgetequal, 0), 0);
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 0);
  EXPECT_TRUE(fake::engine().calls.empty());
}

// One Stat layout and what rfopen and rfkeys should make of it. The expected buffer size is the
// longest key plus one byte.
struct KeyCase {
  const char* what;
  uint16_t nkeys;
  std::vector<fake::Segment> segments;
  std::vector<uint16_t> keylen;  // expected per key
  uint16_t bufsize;              // expected result of rfkeys
};

class KeyLengths : public Handles, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyLengths, SummedOverSegments) {
  const KeyCase& c = GetParam();
  // The layout has to be in place before rfopen, which is when Stat is issued.
  fake::engine().nkeys = c.nkeys;
  fake::engine().segments = c.segments;
  RecFile* f = rfopen("k.dat", 100, nullptr);
  // The loop runs over the expected lengths, so thirty_keys checks the 24 recorded ones and leaves
  // the remaining six to the buffer size.
  for (size_t k = 0; k < c.keylen.size(); ++k) EXPECT_EQ(f->keylen[k], c.keylen[k]) << k;
  EXPECT_EQ(rfkeys(), c.bufsize);
  std::memset(f->keybuf, 'x', c.bufsize);  // the whole key buffer is there (sanitizer build)
  rfclose(f);
}

// Thirty one-segment keys, the last the longest.
std::vector<fake::Segment> manysegments() {
  std::vector<fake::Segment> s(30, {4, false});
  s[29].length = 40;  // the longest key lies beyond the recorded 24
  return s;
}

// In three_segments the first key is 26 + 30 + 2 = 58 bytes, and the segment that does not
// continue ends it, so the buffer takes 58 + 1 = 59. In thirty_keys the last key has no recorded
// length but still sets the size, 40 + 1 = 41. A file without keys still gets one byte.
INSTANTIATE_TEST_SUITE_P(
    Stat, KeyLengths,
    ::testing::Values(
        KeyCase{"three_segments", 2, {{26, true}, {30, true}, {2, false}, {10, false}}, {58, 10}, 59},
        KeyCase{"longest_second", 3, {{4, false}, {20, true}, {6, false}, {1, false}}, {4, 26, 1}, 27},
        KeyCase{"no_keys", 0, {}, {}, 1},
        KeyCase{"thirty_keys", 30, manysegments(), std::vector<uint16_t>(24, 4), 41}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Handles, OwnerNameGoesInRecbufWithItsTerminator) {
  RecFile* f = rfopen("o.dat", 40, "SECRET");
  // Six letters and the terminating zero make 7 bytes.
  EXPECT_EQ(fake::engine().calls[0].datalen, 7);
  EXPECT_STREQ(f->recbuf, "SECRET");
  rfclose(f);
  RecFile* g = rfopen("p.dat", 4, "ABCDEFG");
  // The first file made three calls (Open, Stat, Close), so index 3 is the second Open. The name
  // needs 8 bytes but the record buffer has 4, which leaves three letters and the zero.
  EXPECT_EQ(fake::engine().calls[3].datalen, 4);  // cut to the record buffer
  EXPECT_STREQ(g->recbuf, "ABC");
  rfclose(g);
}

// rfclose makes its argument current even when there is nothing to close: null clears rfcur, and a
// zeroed descriptor, whose name is empty, becomes rfcur. The null close leaves the stack alone,
// and neither reaches the engine.
TEST_F(Handles, CloseOfNullOrClosedDescriptorCallsNothing) {
  RecFile a = {};
  rfuse(&a);
  rfclose(nullptr);
  EXPECT_EQ(rfcur, nullptr);
  EXPECT_EQ(rfstack[0], &a);
  RecFile unnamed = {};
  rfclose(&unnamed);
  EXPECT_EQ(rfcur, &unnamed);
  EXPECT_TRUE(fake::engine().calls.empty());
}

TEST_F(Handles, CloseIssuesCloseOnThatFile) {
  RecFile* f = rfopen("c.dat", 10, nullptr);
  RecFile* g = rfopen("d.dat", 10, nullptr);
  // Taken before the close so that f is not read afterwards; the address is only compared.
  const uint8_t* fpos = f->pos;
  // g is the current file here, so this shows that the Close goes to the file given and not to the
  // current one.
  rfclose(f);
  ASSERT_EQ(fake::engine().calls.back().op, 1);
  EXPECT_EQ(fake::engine().calls.back().pos, fpos);
  EXPECT_EQ(rfstack[0], g);  // the stack is not changed
  rfclose(g);
}

struct OpenCase {
  const char* what;
  std::vector<int> answers;
  int opens;  // Open calls made until success
};

class OpenRepeats : public Handles, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRepeats, UntilSuccess) {
  const OpenCase& c = GetParam();
  fake::engine().opens.assign(c.answers.begin(), c.answers.end());
  RecFile* f = rfopen("r.dat", 10, nullptr);
  EXPECT_EQ(fake::engine().count(0), c.opens);
  EXPECT_EQ(rfcur, f);
  rfclose(f);
}

// Statuses from (status, times) runs.
std::vector<int> repeated(std::vector<std::pair<int, int>> runs) {
  std::vector<int> v;
  // insert takes the count before the value, the reverse of the (status, times) order in the
  // pairs.
  for (auto [status, n] : runs) v.insert(v.end(), n, status);
  return v;
}

// Status 20 may come a hundred times before the Open must succeed. Status 85 is repeated without
// using up that allowance: 20 + 100 + 5 refusals and the success make 126 calls.
INSTANTIATE_TEST_SUITE_P(
    Open, OpenRepeats,
    ::testing::Values(OpenCase{"at_once", {}, 1},
                      OpenCase{"inactive_fifty", repeated({{20, 50}}), 51},
                      OpenCase{"inactive_hundred", repeated({{20, 100}}), 101},
                      OpenCase{"locked_not_counted", repeated({{85, 20}, {20, 100}, {85, 5}}), 126}),
    [](const auto& info) { return std::string(info.param.what); });

struct FatalCase {
  const char* what;
  std::vector<int> opens;
  std::map<int, int> forced;
  int expectopens;
  const char* message;
};

class OpenFailure : public Handles, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(OpenFailure, EndsWithTheUniformMessage) {
  const FatalCase& c = GetParam();
  fake::engine().opens.assign(c.opens.begin(), c.opens.end());
  fake::engine().forced = c.forced;
  // Set before the child starts, so that the hook notes the Open count there when the message is
  // logged.
  loghook = countopens;
  ChildResult r = runchild(dir.path(), [] {
    RecFile* f = rfopen("qorpnqs2.dat", 10, nullptr);
    // Needed by close_fails, where Open and Stat succeed and the Close is the first call to fail.
    rfclose(f);
  });
  EXPECT_EQ(r.code, 90);
  EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
  EXPECT_EQ(dir.read("opens.txt"), std::to_string(c.expectopens));
}

// inactive_always offers 150 refusals but expects 101 Opens: the first hundred are repeated and
// the next one is fatal. Status 12 is not repeated at all, so one Open is enough.
INSTANTIATE_TEST_SUITE_P(
    Open, OpenFailure,
    ::testing::Values(
        FatalCase{"inactive_always", repeated({{20, 150}}), {}, 101,
                  "BTRIEVE OPEN ERROR 20 ON FILE \"qorpnqs2.dat\""},
        FatalCase{"not_found", {12}, {}, 1, "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqs2.dat\""},
        FatalCase{"stat_fails", {}, {{15, 30}}, 1, "BTRIEVE STAT ERROR 30 ON FILE \"qorpnqs2.dat\""},
        FatalCase{"close_fails", {}, {{1, 17}}, 1, "BTRIEVE CLOSE ERROR 17 ON FILE \"qorpnqs2.dat\""}),
    [](const auto& info) { return std::string(info.param.what); });

// The stand-in answers that no engine is there.
int absent() { return 0; }

// The presence test must come before the engine is called, so the program ends with no Open
// counted.
TEST_F(Handles, AbsentEngineEndsTheFirstOperation) {
  rfpresentset(absent);
  loghook = countopens;
  ChildResult r = runchild(dir.path(), [] { rfopen("qorpnqs2.dat", 10, nullptr); });
  EXPECT_EQ(r.code, 90);
  EXPECT_NE(r.log.find("BTRIEVE must be running before this program can run!"), std::string::npos)
      << r.log;
  EXPECT_EQ(dir.read("opens.txt"), "0");
}

}  // namespace
