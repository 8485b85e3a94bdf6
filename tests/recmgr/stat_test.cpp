// Stat returns the layout given to Create, with the record count and the
// number of unique values of each key.
#include <gtest/gtest.h>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

int u16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8);
}
uint32_t u32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(u16(s, at)) | (static_cast<uint32_t>(u16(s, at + 2)) << 16);
}

TEST(Stat, ReturnsTheCreateLayoutWithCounts) {
  std::string acs = rmtest::acsblock("UPPER", [](uint8_t b) {
    return uint8_t(b >= 'a' && b <= 'z' ? b - 32 : b);
  });
  std::vector<rmtest::KeyDesc> keys = {
      {{1, 4, kfdup | kfmod, ktunsigned}, {5, 20, kfdup | kfmod | kfdesc | kfacs, ktzstring}},
      {{25, 4, kfdup | kfmod | kfnullall, ktinteger, 0}},
  };
  std::string create = rmtest::createbuffer(64, 1024, keys, ffvariable, acs);
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("s.dat"), create), 0);
  std::string r(64, '\0');
  for (const char* name : {"x", "y", "x"}) {
    r.replace(4, 1, name);
    r.replace(24, 4, rmtest::le(name[0] == 'x' ? 0 : 3, 4));
    ASSERT_EQ(f.insert(r), 0);
  }
  std::string st;
  ASSERT_EQ(f.stat(st), 0);
  ASSERT_EQ(st.size(), 16u + 3 * 16 + 265);
  EXPECT_EQ(u16(st, 0), 64);
  EXPECT_EQ(u16(st, 2), 1024);
  EXPECT_EQ(u16(st, 4), 2);
  EXPECT_EQ(u32(st, 6), 3u);
  EXPECT_EQ(u16(st, 10), ffvariable);
  // Each key specification as given, bytes 6-9 aside (the unique counts).
  for (int i = 0; i < 3; i++) {
    std::string given = create.substr(16 + 16 * i, 16), got = st.substr(16 + 16 * i, 16);
    EXPECT_EQ(got.substr(0, 6), given.substr(0, 6)) << i;
    EXPECT_EQ(got.substr(10), given.substr(10)) << i;
  }
  EXPECT_EQ(u16(st, 16 + 4) & kfseg, kfseg);
  EXPECT_EQ(u32(st, 16 + 6), 2u);       // key 0: x and y
  EXPECT_EQ(u32(st, 16 + 32 + 6), 1u);  // key 1: only the value 3 (0 is null)
  EXPECT_EQ(st.substr(64), acs);
  // Key number -1 also reports the file version.
  ASSERT_EQ(f.stat(st, 665, -1), 0);
  EXPECT_EQ(static_cast<uint8_t>(st[4]), 2);
  EXPECT_NE(static_cast<uint8_t>(st[5]), 0);
}

TEST(Stat, UniqueCountsFollowUpdatesAndDeletes) {
  std::vector<rmtest::KeyDesc> keys = {{{1, 2, kfdup | kfmod, ktstring}}};
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("u.dat"), rmtest::createbuffer(8, 512, keys)), 0);
  for (const char* v : {"aa", "aa", "bb"}) ASSERT_EQ(f.insert(v), 0);
  std::string st;
  ASSERT_EQ(f.stat(st), 0);
  EXPECT_EQ(u32(st, 22), 2u);
  ASSERT_EQ(f.get(opgetequal, 0, "bb"), 0);
  ASSERT_EQ(f.update("aa"), 0);
  ASSERT_EQ(f.stat(st), 0);
  EXPECT_EQ(u32(st, 22), 1u);
  ASSERT_EQ(f.get(opgetfirst, 0), 0);
  ASSERT_EQ(f.remove(0), 0);
  ASSERT_EQ(f.stat(st), 0);
  EXPECT_EQ(u32(st, 6), 2u);
  EXPECT_EQ(u32(st, 22), 1u);
}

TEST(Stat, VariableLengthRecordsKeepTheirLength) {
  std::vector<rmtest::KeyDesc> keys = {{{1, 4, kfdup, ktstring}}};
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("v.dat"), rmtest::createbuffer(8, 512, keys, ffvariable)), 0);
  std::string longrec = "abcd" + std::string(40, 'x');
  ASSERT_EQ(f.insert(longrec), 0);
  f.bufsize = 100;
  ASSERT_EQ(f.get(opgetfirst, 0), 0);
  EXPECT_EQ(f.datalen, longrec.size());
  EXPECT_EQ(f.rec.substr(0, f.datalen), longrec);
  f.bufsize = 8;
  ASSERT_EQ(f.get(opgetfirst, 0), 22);  // the fixed part fits, the rest is cut
  EXPECT_EQ(f.rec, longrec.substr(0, 8));
  uint8_t shortrec[3] = {'a', 'b', 'c'};
  uint16_t len = 3;
  uint8_t key[255];
  EXPECT_EQ(f.raw(opinsert, shortrec, &len, key, 255, 0), 22);  // shorter than the fixed part
}

}  // namespace

TEST(Stat, ReturnsAsManySequencesAsTheHighestNumberNeeds) {
  // Sequence 118, the highest a file may use (one per key at most): Stat
  // returns all 119 blocks, the used one last.
  std::string blocks;
  for (int i = 0; i < 118; i++) blocks += rmtest::acsblock("SPARE", [](uint8_t b) { return b; });
  std::string last = rmtest::acsblock("LAST", [](uint8_t b) { return uint8_t(255 - b); });
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("m.dat"),
                   rmtest::createbuffer(16, 512, {{{1, 4, kfdup | kfacs | kfnocase, ktstring, 0, 118}}}, 0,
                                        blocks + last)),
            0);
  std::string st;
  ASSERT_EQ(f.stat(st, 33455), 0);
  ASSERT_EQ(st.size(), 16u + 16 + 119 * 265);
  EXPECT_EQ(st.substr(st.size() - 265), last);
}
