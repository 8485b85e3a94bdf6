// The layout read from the header (keys, segments, flags, ACS), the null
// rule, distinct values and the Stat buffer built from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recmgr/legacy/legacy.h"
#include "tests/legacy/fixtures.h"

namespace {

using legacygen::Plan;
using legacytest::sampleplan;

// Reads a plan's file; fails the test on a nonzero status.
legacy::File readplan(const Plan& s) {
  legacy::File f;
  std::string why;
  EXPECT_EQ(legacytest::readbytes(legacygen::build(s).bytes, f, why), 0) << why;
  return f;
}

// Little-endian u16 and u32 readers for the Stat buffer.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16; }

TEST(LegacyLayout, KeysAndSegmentsAsCreated) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = sampleplan(form, 1024, true, 10);
    legacy::File f = readplan(s);
    ASSERT_EQ(f.keys.size(), 3u);
    EXPECT_EQ(f.fileflags & 0x0001, 0x0001);
    for (size_t k = 0; k < 3; k++) {
      ASSERT_EQ(f.keys[k].segs.size(), s.keys[k].segs.size()) << k;
      uint16_t len = 0;
      for (size_t j = 0; j < f.keys[k].segs.size(); j++) {
        const legacy::Segment& g = f.keys[k].segs[j];
        const legacygen::Seg& w = s.keys[k].segs[j];
        uint16_t segbit = j + 1 < s.keys[k].segs.size() ? 0x0010 : 0;
        EXPECT_EQ(g.offset, w.offset);
        EXPECT_EQ(g.len, w.len);
        EXPECT_EQ(g.flags, w.flags | segbit);
        EXPECT_EQ(g.type, w.type);
        EXPECT_EQ(g.nullval, w.nullval);
        EXPECT_EQ(g.acs, -1);
        len = static_cast<uint16_t>(len + g.len);
      }
      EXPECT_EQ(f.keys[k].len, len);
    }
    EXPECT_EQ(f.keys[0].linked, -1);
    EXPECT_EQ(f.keys[1].linked, 0);
    EXPECT_EQ(f.keys[2].linked, 1);
    EXPECT_EQ(f.nlinked, 2);
  }
}

TEST(LegacyLayout, VersionsAreReported) {
  Plan s = sampleplan(5, 512, false, 4);
  s.level = 3;
  EXPECT_EQ(readplan(s).version, 3);
  s = sampleplan(6, 512, false, 4);
  EXPECT_EQ(readplan(s).version, 0x0600);
  s.version = 0x0610;
  EXPECT_EQ(readplan(s).version, 0x0610);
}

TEST(LegacyLayout, AlternateCollatingSequenceFromItsPage) {
  struct { int form; uint16_t version; } forms[] = {{5, 0}, {6, 0x0600}, {6, 0x0610}};
  for (auto fv : forms) {
    SCOPED_TRACE(fv.version);
    Plan s = sampleplan(fv.form, 1024, false, 10);
    s.deleted.clear();
    if (fv.version) s.version = fv.version;
    s.keys = legacytest::samplekeys(true, false);
    s.acs = true;
    s.acstable = legacygen::uppertable();
    s.acsname = "UPPER";
    legacy::File f = readplan(s);
    ASSERT_EQ(f.acs.size(), 1u);
    EXPECT_EQ(f.acs[0][0], 0xAC);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.acs[0].data() + 1), 5), "UPPER");
    EXPECT_EQ(f.acs[0][6], 0);
    EXPECT_EQ(std::memcmp(f.acs[0].data() + 9, s.acstable.data(), 256), 0);
    EXPECT_EQ(f.keys[2].segs[0].acs, 0);
    EXPECT_EQ(f.keys[1].segs[0].acs, -1);
    // Through the ACS "Oslo" and "oslo" are one value: Oslo, Rome (blank is null).
    EXPECT_EQ(legacy::uniquevalues(f, 2), 2u);
  }
}

TEST(LegacyLayout, AcsKeyWithoutAcsPageIsDamaged) {
  for (int form : {5, 6}) {
    Plan s = sampleplan(form, 1024, false, 10);
    s.keys = legacytest::samplekeys(true, false);
    legacy::File f;
    std::string why;
    EXPECT_EQ(legacytest::readbytes(legacygen::build(s).bytes, f, why), legacy::stdamaged) << form;
    EXPECT_NE(why.find("collating"), std::string::npos) << why;
  }
}

TEST(LegacyLayout, NullRuleAndDistinctValues) {
  Plan s = sampleplan(6, 1024, false, 12);
  s.deleted.clear();
  legacy::File f = readplan(s);
  size_t nulls = 0;
  for (size_t i = 0; i < f.records.size(); i++) nulls += legacy::keynull(f, i, 2);
  EXPECT_EQ(nulls, 3u);  // every fourth city is blank, the key's null value
  EXPECT_EQ(legacy::uniquevalues(f, 0), 12u);
  EXPECT_EQ(legacy::uniquevalues(f, 1), 6u);
  EXPECT_EQ(legacy::uniquevalues(f, 2), 3u);  // Oslo, Rome, oslo
  s.keys = legacytest::samplekeys(false, true);
  legacy::File g = readplan(s);
  EXPECT_EQ(legacy::uniquevalues(g, 2), 2u);  // case-insensitive: Oslo = oslo
  // Any-segment null: key 1 is null where either segment is all zero bytes.
  for (auto& seg : s.keys[1].segs) seg.flags |= 0x0200;
  legacy::File h = readplan(s);
  size_t n1 = 0;
  for (size_t i = 0; i < h.records.size(); i++) n1 += legacy::keynull(h, i, 1);
  EXPECT_EQ(n1, 6u);  // score 0 in every other record
}

TEST(LegacyStat, BufferHoldsFileAndKeyDescriptions) {
  Plan s = sampleplan(5, 1024, true, 12);
  s.deleted.clear();
  legacy::File f = readplan(s);
  uint8_t buf[200];
  uint16_t len = sizeof buf;
  ASSERT_EQ(legacy::statbuffer(f, 0, buf, &len), 0);
  EXPECT_EQ(len, 16 + 4 * 16);
  EXPECT_EQ(get16(buf), 16);
  EXPECT_EQ(get16(buf + 2), 1024);
  EXPECT_EQ(get16(buf + 4), 3);
  EXPECT_EQ(get32(buf + 6), 12u);
  EXPECT_EQ(get16(buf + 10), 0x0001);
  const uint8_t* k = buf + 16;
  const uint16_t pos[] = {1, 5, 15, 11}, lens[] = {4, 6, 2, 4};
  const uint32_t uniq[] = {12, 6, 6, 3};
  for (int i = 0; i < 4; i++, k += 16) {
    EXPECT_EQ(get16(k), pos[i]) << i;
    EXPECT_EQ(get16(k + 2), lens[i]) << i;
    EXPECT_EQ(get32(k + 6), uniq[i]) << i;
  }
  EXPECT_EQ(get16(buf + 16 + 16 + 4), 0x0001 | 0x0002 | 0x0100 | 0x0010);
  EXPECT_EQ(buf[16 + 32 + 10], 1);   // integer segment
  EXPECT_EQ(buf[16 + 48 + 11], ' ');  // null value of the city key
  uint16_t small = 16 + 3 * 16;
  EXPECT_EQ(legacy::statbuffer(f, 0, buf, &small), 22);
  EXPECT_EQ(small, 16 + 3 * 16);
}

TEST(LegacyStat, SixXReportsVersionAndAcs) {
  Plan s = sampleplan(6, 1024, false, 8);
  s.version = 0x0610;
  s.reserved = 3;
  s.keys = legacytest::samplekeys(true, false);
  s.acs = true;
  s.acstable = legacygen::uppertable();
  legacy::File f = readplan(s);
  uint8_t buf[400];
  uint16_t len = sizeof buf;
  ASSERT_EQ(legacy::statbuffer(f, 1, buf, &len), 0);
  EXPECT_EQ(len, 16 + 4 * 16 + 265);
  EXPECT_EQ(buf[4], 3);
  EXPECT_EQ(buf[5], 0x61);
  EXPECT_EQ(buf[12], 3);  // the spare duplicate pointers
  EXPECT_EQ(buf[16 + 64], 0xAC);
  EXPECT_EQ(std::memcmp(buf + 16 + 64 + 9, s.acstable.data(), 256), 0);
  len = sizeof buf;
  ASSERT_EQ(legacy::statbuffer(f, 0, buf, &len), 0);
  EXPECT_EQ(buf[5], 0);
  EXPECT_EQ(buf[12], 0);
}

}  // namespace
