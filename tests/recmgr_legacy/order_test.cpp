// Key order on legacy files: duplicates in the order of the file's chains
// (insertion order, whatever the slots' order), by position where the file
// keeps no chain, text through the file's collating sequence, nulls left out;
// Step order by position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "recmgr/codes.h"
#include "tests/legacy/fixtures.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

using legacygen::Output;
using legacygen::Plan;
using namespace recmgr;

// The sample record's id (its first 4 bytes).
uint32_t idof(const std::string& rec) {
  uint32_t id = 0;
  std::memcpy(&id, rec.data(), 4);
  return id;
}

// Ids met walking key k from Get First with Get Next.
std::vector<uint32_t> walkids(rmtest::RmFile& f, int k) {
  std::vector<uint32_t> ids;
  for (int st = f.get(opgetfirst, k); st == 0; st = f.get(opgetnext, k)) ids.push_back(idof(f.rec));
  return ids;
}

// The group+score key's sort value: group text ascending, score descending.
std::tuple<std::string, int> groupscore(const std::string& rec) {
  int16_t score = 0;
  std::memcpy(&score, rec.data() + 14, 2);
  return {rec.substr(4, 6), -score};
}

// Live record indices sorted by a value, equal values by tie (rank or position).
template <typename Value, typename Tie>
std::vector<uint32_t> expectedids(const Plan& s, Value value, Tie tie) {
  std::vector<size_t> live = lhtest::liverecords(s);
  std::stable_sort(live.begin(), live.end(), [&](size_t a, size_t b) {
    auto va = value(s.records[a]), vb = value(s.records[b]);
    if (va != vb) return va < vb;
    return tie(a) < tie(b);
  });
  std::vector<uint32_t> ids;
  for (size_t i : live) ids.push_back(idof(s.records[i]));
  return ids;
}

// Opens the legacy file of a plan written into dir.
void openplan(const testcommon::TempDir& dir, const Plan& s, Output& o, rmtest::RmFile& f) {
  o = legacygen::build(s);
  std::string path = dir.file("ORDER.DAT");
  lhtest::writefile(path, o.bytes);
  ASSERT_EQ(f.open(path, modereadonly), 0);
  f.bufsize = 512;
}

TEST(LegacyOrder, DuplicatesFollowTheChainsNotTheSlots) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    // The sample plan puts records into slots in reverse: chains run against positions.
    Plan s = legacytest::sampleplan(form, 512, true, 60);
    testcommon::TempDir dir;
    Output o;
    rmtest::RmFile f;
    openplan(dir, s, o, f);
    auto rank1 = [&](size_t i) { return o.rank[i][1]; };
    EXPECT_EQ(walkids(f, 1), expectedids(s, groupscore, rank1));
    // Step order is position order, the reverse of insertion here.
    std::vector<uint32_t> steps;
    for (int st = f.step(opstepfirst); st == 0; st = f.step(opstepnext)) steps.push_back(idof(f.rec));
    auto pos = [&](size_t i) { return o.pos[i]; };
    EXPECT_EQ(steps, expectedids(s, [](const std::string&) { return 0; }, pos));
    // And a walk backwards gives the chains' order reversed.
    std::vector<uint32_t> back;
    for (int st = f.get(opgetlast, 1); st == 0; st = f.get(opgetprev, 1)) back.push_back(idof(f.rec));
    std::vector<uint32_t> want = expectedids(s, groupscore, rank1);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(back, want);
  }
}

TEST(LegacyOrder, WithoutChainsDuplicatesGoByPosition) {
  Plan s = legacytest::sampleplan(6, 1024, false, 40);
  s.version = 0x0610;
  for (auto& g : s.keys[1].segs) g.flags |= kfrepeat;
  testcommon::TempDir dir;
  Output o;
  rmtest::RmFile f;
  openplan(dir, s, o, f);
  EXPECT_EQ(walkids(f, 1), expectedids(s, groupscore, [&](size_t i) { return o.pos[i]; }));
}

TEST(LegacyOrder, CollatingSequenceAndNullsOnTheCityKey) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = legacytest::sampleplan(form, 1024, false, 48);
    s.keys = legacytest::samplekeys(true, false);
    s.acs = true;
    s.acstable = legacygen::uppertable();
    // Cities whose order through the upper-case table differs from their
    // byte order; blank cities are null and left out of the index.
    const char* cities[] = {"abcd", "ABCE", "    ", "Abcc", "ABCE"};
    Plan nonnull = s;
    for (size_t i = 0; i < s.records.size(); i++) {
      s.records[i].replace(10, 4, cities[i % 5]);
      if (i % 5 == 2) nonnull.deleted.push_back(i);
    }
    nonnull.records = s.records;
    testcommon::TempDir dir;
    Output o;
    rmtest::RmFile f;
    openplan(dir, s, o, f);
    auto upper = [](const std::string& rec) {
      std::string c = rec.substr(10, 4);
      for (char& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return c;
    };
    auto raw = [](const std::string& rec) { return rec.substr(10, 4); };
    auto rank2 = [&](size_t i) { return o.rank[i][2]; };
    std::vector<uint32_t> want = expectedids(nonnull, upper, rank2);
    ASSERT_NE(want, expectedids(nonnull, raw, rank2));  // the table matters here
    EXPECT_EQ(walkids(f, 2), want);
    ASSERT_EQ(f.get(opgetequal, 2, "ABCD"), 0);
    EXPECT_EQ(f.rec.substr(10, 4), "abcd");
    // The oldest "abcd": the first one after the "Abcc" records.
    size_t abcc = 0;
    for (size_t i : lhtest::liverecords(s)) abcc += s.records[i].substr(10, 4) == "Abcc";
    ASSERT_LT(abcc, want.size());
    EXPECT_EQ(idof(f.rec), want[abcc]);
    ASSERT_EQ(f.get(opgetgreater, 2, "abcc"), 0);
    EXPECT_EQ(f.rec.substr(10, 4), "abcd");
    EXPECT_EQ(f.get(opgetequal, 2, "    "), stnotfound);
  }
}

// Enough records for several sorted chunks merged into one order and many
// blocks of front-coded images: groups that share their first letters with
// their neighbours, equal values spread over chunks, walks both ways on the
// three keys and lookups of every kind against a sorted list.
// 26 * 26 groups "gr" + two letters, each met about every 676 records.
void manygroups(Plan& s) {
  for (size_t i = 0; i < s.records.size(); i++) {
    size_t g = (i * 7) % 676;
    std::string group = "gr";
    group += static_cast<char>('a' + g / 26);
    group += static_cast<char>('a' + g % 26);
    s.records[i].replace(4, 6, group + std::string(2, '\0'));
  }
}

TEST(LegacyOrder, ManyRecordsAcrossChunksAndBlocks) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = legacytest::sampleplan(form, 4096, false, 24000);
    manygroups(s);
    testcommon::TempDir dir;
    Output o;
    rmtest::RmFile f;
    openplan(dir, s, o, f);
    auto byid = [](const std::string& rec) { return idof(rec); };
    auto none = [](size_t) { return 0; };
    EXPECT_EQ(walkids(f, 0), expectedids(s, byid, none));
    auto rank1 = [&](size_t i) { return o.rank[i][1]; };
    std::vector<uint32_t> want1 = expectedids(s, groupscore, rank1);
    EXPECT_EQ(walkids(f, 1), want1);
    std::vector<uint32_t> back;
    for (int st = f.get(opgetlast, 1); st == 0; st = f.get(opgetprev, 1)) back.push_back(idof(f.rec));
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, want1);
    auto city = [](const std::string& rec) { return rec.substr(10, 4); };
    auto rank2 = [&](size_t i) { return o.rank[i][2]; };
    Plan nonnull = s;
    for (size_t i = 0; i < s.records.size(); i++)
      if (s.records[i].substr(10, 4) == "    ") nonnull.deleted.push_back(i);
    EXPECT_EQ(walkids(f, 2), expectedids(nonnull, city, rank2));
    // Lookups on key 0 (ids 1000 ...; every fourth from 1001 deleted) for
    // present, deleted and outside values.
    std::vector<uint32_t> ids = expectedids(s, byid, none);
    auto idkeyof = [](uint32_t id) { return std::string(reinterpret_cast<const char*>(&id), 4); };
    for (uint32_t id : {999u, 1000u, 1001u, 1002u, 1500u, 1501u, 5123u, 12345u, 24998u, 24999u, 25000u}) {
      SCOPED_TRACE(id);
      auto ge = std::lower_bound(ids.begin(), ids.end(), id), gt = std::upper_bound(ids.begin(), ids.end(), id);
      bool present = ge != ids.end() && *ge == id;
      struct Case {
        int op;
        bool found;
        uint32_t want;
      } cases[] = {
          {opgetequal, present, present ? id : 0},
          {opgetge, ge != ids.end(), ge != ids.end() ? *ge : 0},
          {opgetgreater, gt != ids.end(), gt != ids.end() ? *gt : 0},
          {opgetle, gt != ids.begin(), gt != ids.begin() ? *(gt - 1) : 0},
          {opgetless, ge != ids.begin(), ge != ids.begin() ? *(ge - 1) : 0},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        int st = f.get(c.op, 0, idkeyof(id));
        if (!c.found) {
          EXPECT_NE(st, 0);
          continue;
        }
        ASSERT_EQ(st, 0);
        EXPECT_EQ(idof(f.rec), c.want);
      }
    }
    // Get Equal on key 1 gives the first of its chain, or no record.
    for (size_t g : {0u, 1u, 337u, 675u}) {
      std::string group = "gr";
      group += static_cast<char>('a' + g / 26);
      group += static_cast<char>('a' + g % 26);
      for (int16_t score : {0, 1}) {
        std::string k = group + std::string(2, '\0') + std::string(reinterpret_cast<const char*>(&score), 2);
        auto it = std::find_if(want1.begin(), want1.end(), [&](uint32_t id) {
          const std::string& r = s.records[id - 1000];
          return r.substr(4, 6) == k.substr(0, 6) && r.substr(14, 2) == k.substr(6, 2);
        });
        if (it == want1.end()) {  // each group holds one score only
          EXPECT_EQ(f.get(opgetequal, 1, k), stnotfound);
          continue;
        }
        ASSERT_EQ(f.get(opgetequal, 1, k), 0);
        EXPECT_EQ(idof(f.rec), *it);
      }
    }
  }
}

// Without chains, equal values from different chunks still go by position.
TEST(LegacyOrder, ManyRecordsWithoutChainsGoByPosition) {
  Plan s = legacytest::sampleplan(6, 4096, false, 24000);
  s.version = 0x0610;
  for (auto& g : s.keys[1].segs) g.flags |= kfrepeat;
  manygroups(s);
  testcommon::TempDir dir;
  Output o;
  rmtest::RmFile f;
  openplan(dir, s, o, f);
  EXPECT_EQ(walkids(f, 1), expectedids(s, groupscore, [&](size_t i) { return o.pos[i]; }));
}

// A value whose records lie in two chains (one chain cut in two): each
// chain counts from 0, and equal places go by position.
TEST(LegacyOrder, AValueInTwoChainsGoesByPlaceThenPosition) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = legacytest::sampleplan(form, 512, false, 60);
    Output o = legacygen::build(s);
    std::vector<size_t> live = lhtest::liverecords(s);
    // The records of record a's key 1 value at places 1 and 2 of its chain.
    size_t a = s.records.size(), b = s.records.size();
    for (size_t i : live)
      if (o.rank[i][1] == 1) {
        a = i;
        break;
      }
    ASSERT_LT(a, s.records.size());
    for (size_t i : live)
      if (o.rank[i][1] == 2 && groupscore(s.records[i]) == groupscore(s.records[a])) b = i;
    ASSERT_LT(b, s.records.size());
    std::string bytes = o.bytes;
    legacygen::putswapped(bytes, o.slotat[a] + o.dupsat + 4, 0xFFFFFFFF);
    legacygen::putswapped(bytes, o.slotat[b] + o.dupsat, 0xFFFFFFFF);
    testcommon::TempDir dir;
    std::string path = dir.write("CUT.DAT", bytes);
    rmtest::RmFile f;
    ASSERT_EQ(f.open(path, modereadonly), 0);
    f.bufsize = 512;
    auto place = [&](size_t i) {
      uint32_t r = o.rank[i][1];
      if (groupscore(s.records[i]) == groupscore(s.records[a]) && r >= 2) r -= 2;
      return std::make_pair(r, o.pos[i]);
    };
    std::vector<uint32_t> want = expectedids(s, groupscore, place);
    ASSERT_NE(want, expectedids(s, groupscore, [&](size_t i) { return o.rank[i][1]; }));
    EXPECT_EQ(walkids(f, 1), want);
  }
}

}  // namespace
