// Stat on a legacy file through the engine's Stat writer: the file and key
// descriptions, the unique value counts the key orders give (null rule,
// case-insensitive and ACS keys), the 6.x version byte and spare duplicate
// pointers of key number -1, and a data buffer that is too short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/legacy/fixtures.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

using legacygen::Plan;
using legacytest::sampleplan;

uint32_t get16(const std::string& b, size_t at) { return legacygen::get16(b, at); }
uint32_t get32(const std::string& b, size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// The Stat result of a plan's legacy file for key number keynum.
std::string statof(const Plan& s, int keynum, int cap = 4096, int* status = nullptr) {
  testcommon::TempDir dir;
  std::string path = dir.write("S.DAT", legacygen::build(s).bytes);
  rmtest::RmFile f;
  EXPECT_EQ(f.open(path), 0);
  std::string out;
  int st = f.stat(out, cap, keynum);
  if (status) *status = st;
  else EXPECT_EQ(st, 0);
  return out;
}

// Unique value counts of the three sample keys' first segments.
std::vector<uint32_t> uniques(const Plan& s) {
  std::string b = statof(s, 0);
  return {get32(b, 16 + 6), get32(b, 16 + 16 + 6), get32(b, 16 + 48 + 6)};
}

TEST(LegacyStat, FileAndKeyDescriptions) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = sampleplan(form, 1024, true, 12);
    s.deleted.clear();
    std::string b = statof(s, 0);
    ASSERT_EQ(b.size(), 16u + 4 * 16);
    EXPECT_EQ(get16(b, 0), 16u);
    EXPECT_EQ(get16(b, 2), 1024u);
    EXPECT_EQ(get16(b, 4), 3u);
    EXPECT_EQ(get32(b, 6), 12u);
    EXPECT_EQ(get16(b, 10), 0x0001u);
    const uint32_t pos[] = {1, 5, 15, 11}, lens[] = {4, 6, 2, 4};
    // id unique; group+score 6 values on both segments; city: Oslo, Rome, oslo (blank is null).
    const uint32_t uniq[] = {12, 6, 6, 3};
    for (size_t i = 0; i < 4; i++) {
      EXPECT_EQ(get16(b, 16 + 16 * i), pos[i]) << i;
      EXPECT_EQ(get16(b, 16 + 16 * i + 2), lens[i]) << i;
      EXPECT_EQ(get32(b, 16 + 16 * i + 6), uniq[i]) << i;
    }
    EXPECT_EQ(get16(b, 16 + 16 + 4), 0x0001u | 0x0002 | 0x0100 | 0x0010);
    EXPECT_EQ(static_cast<uint8_t>(b[16 + 32 + 10]), 1);    // integer segment
    EXPECT_EQ(static_cast<uint8_t>(b[16 + 48 + 11]), ' ');  // null value of the city key
    EXPECT_EQ(static_cast<uint8_t>(b[5]), 0);
    int st = 0;
    statof(s, 0, 16 + 3 * 16, &st);
    EXPECT_EQ(st, recmgr::stdatabuf);
  }
}

TEST(LegacyStat, UniqueCountsFollowTheKeysCollation) {
  Plan s = sampleplan(6, 1024, false, 12);
  s.deleted.clear();
  EXPECT_EQ(uniques(s)[2], 3u);  // Oslo, Rome, oslo
  s.keys = legacytest::samplekeys(false, true);
  EXPECT_EQ(uniques(s)[2], 2u);  // case-insensitive: Oslo = oslo
  s.keys = legacytest::samplekeys(true, false);
  s.acs = true;
  s.acstable = legacygen::uppertable();
  EXPECT_EQ(uniques(s)[2], 2u);  // through the ACS
  // Any-segment null on key 1: records with score 0 leave it; 3 values stay.
  s = sampleplan(5, 1024, false, 12);
  s.deleted.clear();
  for (auto& seg : s.keys[1].segs) seg.flags |= 0x0200;
  EXPECT_EQ(uniques(s)[1], 3u);
}

// Stat for the layout only (counting off) reads no data page: over a file
// whose data pages are damaged it gives the layout with zero counts, where
// counting meets the damage; on a sound file the two agree but for the counts.
TEST(LegacyStat, WithoutCountsNoDataPageIsRead) {
  struct Restore {
    ~Restore() { recmgr::statcounts(1); }
  } restore;
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = sampleplan(form, 512, true, 40);
    legacygen::Output o = legacygen::build(s);
    std::string broken = o.bytes;
    for (uint32_t page : o.datapages) broken.replace(size_t{page} * s.ps, s.ps, s.ps, '\xFF');
    testcommon::TempDir dir;
    std::string layout;
    for (int damaged : {0, 1})
      for (int counts : {1, 0}) {
        SCOPED_TRACE(std::to_string(damaged) + " damaged, counts " + std::to_string(counts));
        std::string path = dir.write("S.DAT", damaged ? broken : o.bytes);
        rmtest::RmFile f;
        std::string name = path;
        ASSERT_EQ(f.raw(recmgr::opopen, nullptr, nullptr, name.data(), static_cast<int>(name.size() + 1),
                        recmgr::modereadonly), 0);
        f.isopen = true;
        recmgr::statcounts(counts);
        std::string b;
        int st = f.stat(b, 4096, 0);
        if (damaged && counts) {
          EXPECT_EQ(st, recmgr::stio);
          continue;
        }
        ASSERT_EQ(st, 0);
        ASSERT_EQ(b.size(), 16u + 4 * 16);
        for (size_t i = 0; i < 4; i++) {
          uint32_t unique = get32(b, 16 + 16 * i + 6);
          if (counts) EXPECT_GT(unique, 0u) << i;
          else EXPECT_EQ(unique, 0u) << i;
          b.replace(16 + 16 * i + 6, 4, 4, '\0');
        }
        if (damaged || !counts) EXPECT_EQ(b, layout);  // the layout, counts aside
        else layout = b;
      }
  }
}

TEST(LegacyStat, SixXReportsVersionSpareDuplicatesAndAcs) {
  Plan s = sampleplan(6, 1024, false, 8);
  s.version = 0x0610;
  s.reserved = 3;
  s.keys = legacytest::samplekeys(true, false);
  s.acs = true;
  s.acstable = legacygen::uppertable();
  std::string b = statof(s, -1);
  ASSERT_EQ(b.size(), 16u + 4 * 16 + 265);
  EXPECT_EQ(static_cast<uint8_t>(b[4]), 3);
  EXPECT_EQ(static_cast<uint8_t>(b[5]), 0x61);
  EXPECT_EQ(static_cast<uint8_t>(b[12]), 3);  // the spare duplicate pointers
  EXPECT_EQ(static_cast<uint8_t>(b[16 + 64]), 0xAC);
  EXPECT_EQ(std::memcmp(b.data() + 16 + 64 + 9, s.acstable.data(), 256), 0);
  b = statof(s, 0);
  EXPECT_EQ(static_cast<uint8_t>(b[5]), 0);
  EXPECT_EQ(static_cast<uint8_t>(b[12]), 0);
  s.version = 0x0600;
  EXPECT_EQ(static_cast<uint8_t>(statof(s, -1)[5]), 0x60);
}

}  // namespace
