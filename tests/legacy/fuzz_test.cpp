// Random damage to generated files, bounded and with a fixed seed: the reader
// must answer every variant with a status, and what it accepts must be
// consistent and within a small multiple of the file's size.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "recmgr/legacy/legacy.h"
#include "tests/legacy/fixtures.h"

namespace {

using legacygen::Plan;

// The files the mutations start from.
std::vector<std::string> seeds() {
  std::vector<std::string> out;
  Plan a = legacytest::sampleplan(5, 512, true, 30);
  a.fragmax = 12;
  out.push_back(legacygen::build(a).bytes);
  Plan b = legacytest::sampleplan(6, 512, true, 30);
  b.shadow = true, b.second = true, b.fragmax = 12;
  out.push_back(legacygen::build(b).bytes);
  Plan c = legacytest::sampleplan(6, 1024, false, 30);
  c.version = 0x0610, c.acs = true, c.acstable = legacygen::uppertable();
  c.keys = legacytest::samplekeys(true, false);
  out.push_back(legacygen::build(c).bytes);
  Plan d = legacytest::sampleplan(5, 1024, true, 20);
  d.truncate = true, d.acs = true, d.acstable = legacygen::uppertable();
  d.keys = legacytest::samplekeys(true, false);
  out.push_back(legacygen::build(d).bytes);
  return out;
}

// Header fields worth setting to small or extreme values (offsets in an FCR).
constexpr size_t fields[] = {0x08, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x26, 0x28,
                             0x38, 0x76, 0x78, 0x106, 0x110 + 0x08, 0x110 + 0x14, 0x110 + 0x16};

// Sets a header field of page 0 or 1 to a small, boundary or random value.
void mutatefield(std::string& b, std::mt19937& rng) {
  static const uint16_t values[] = {0, 1, 2, 3, 4, 5, 0x7F, 0x80, 0xFF, 0x1FF, 0x200, 0xFFFF};
  size_t at = fields[rng() % std::size(fields)] + (rng() % 2) * 512;
  uint16_t v = rng() % 2 ? values[rng() % std::size(values)] : static_cast<uint16_t>(rng());
  if (at + 1 < b.size()) b[at] = static_cast<char>(v & 0xFF), b[at + 1] = static_cast<char>(v >> 8);
}

// One random change: a byte, a bit, a 4-byte pointer-like value, a header field, or a cut.
void mutate(std::string& b, std::mt19937& rng) {
  std::uniform_int_distribution<size_t> at(0, b.size() - 1);
  switch (rng() % 7) {
    case 5: mutatefield(b, rng); break;
    case 0: b[at(rng)] = static_cast<char>(rng()); break;
    case 1: b[at(rng)] ^= static_cast<char>(1 << (rng() % 8)); break;
    case 2: {
      size_t p = at(rng) & ~size_t{3};
      uint32_t v = rng() % 3 == 0 ? 0xFFFFFFFF : rng() % static_cast<uint32_t>(b.size() * 2);
      for (int i = 0; i < 4 && p + static_cast<size_t>(i) < b.size(); i++) b[p + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
      break;
    }
    case 3: b[at(rng) % 512] = static_cast<char>(rng()); break;  // the header page
    case 4: b[(at(rng) / 512) * 512 + rng() % 6] = static_cast<char>(rng()); break;  // a page header
    default:
      if (rng() % 8 == 0) b.resize(at(rng) + 1);
      break;
  }
}

// Checks what an accepted file holds.
void checkaccepted(const legacy::File& f, size_t n) {
  ASSERT_EQ(f.records.size(), f.nrecords);
  ASSERT_EQ(f.ranks.size(), f.records.size() * static_cast<size_t>(f.nlinked));
  ASSERT_LE(f.bytes.size(), 5 * n + 65536);
  for (size_t i = 0; i < f.records.size(); i++) {
    ASSERT_LE(static_cast<size_t>(f.records[i].start) + f.records[i].len, f.bytes.size());
    ASSERT_GE(f.records[i].len, f.reclen);
    if (i) {
      ASSERT_LT(f.records[i - 1].pos, f.records[i].pos);
    }
  }
  for (size_t k = 0; k < f.keys.size(); k++) {
    EXPECT_EQ(legacy::keyorder(f, static_cast<int>(k)).size(), f.records.size());
    for (const legacy::Segment& s : f.keys[k].segs) {
      ASSERT_LE(s.offset + s.len, f.reclen);
      ASSERT_LT(s.acs, static_cast<int>(f.acs.size()));
    }
  }
}

// Reads one at a time through a Reader, as the engine does: a Step walk
// moves forward and ends with 9 or 2 (on an accepted file: through exactly
// the positions the whole read found), and a record read at any position
// gives a record, 43 or 2.
void checksingle(const std::string& b, const legacy::File* whole, std::mt19937& rng) {
  legacy::Reader rd;
  std::string why;
  if (rd.openimage(reinterpret_cast<const uint8_t*>(b.data()), b.size(), why) != 0) return;
  std::vector<uint32_t> walked;
  uint32_t pos = 0;
  int st = 0;
  for (uint32_t from = 0; (st = rd.step(from, 1, pos, why)) == 0; from = pos) {
    ASSERT_GT(pos, from);
    walked.push_back(pos);
  }
  ASSERT_TRUE(st == 9 || st == 2) << st;
  if (whole) {
    EXPECT_EQ(st, 9) << why;
    ASSERT_EQ(walked.size(), whole->records.size());
    for (size_t i = 0; i < walked.size(); i++) EXPECT_EQ(walked[i], whole->records[i].pos);
  }
  std::vector<uint8_t> rec;
  for (int i = 0; i < 8; i++) {
    uint32_t p = walked.empty() || i % 2 ? static_cast<uint32_t>(rng() % (b.size() + 1)) : walked[rng() % walked.size()];
    st = rd.record(p, rec, why);
    ASSERT_TRUE(st == 0 || st == 43 || st == 2) << st;
    if (st == 0) {
      ASSERT_GE(rec.size(), rd.layout().reclen);
    }
  }
}

TEST(LegacyFuzz, RandomDamageNeverCrashes) {
  std::mt19937 rng(20261222);
  int accepted = 0, refused = 0;
  for (const std::string& seed : seeds()) {
    for (int round = 0; round < 1500; round++) {
      std::string b = seed;
      int changes = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < changes && !b.empty(); i++) mutate(b, rng);
      legacy::File f;
      std::string why;
      int st = legacy::readimage(reinterpret_cast<const uint8_t*>(b.data()), b.size(), f, why);
      ASSERT_TRUE(st == 0 || st == 2 || st == 30 || st == 42) << "status " << st << ": " << why;
      checksingle(b, st == 0 ? &f : nullptr, rng);
      if (st == 0) {
        accepted++;
        checkaccepted(f, b.size());
      } else {
        refused++;
        EXPECT_FALSE(why.empty());
      }
    }
  }
  RecordProperty("accepted", accepted);
  RecordProperty("refused", refused);
  // Both outcomes occur, so the loop exercises the checks as well as the reading.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
