// Files of both forms written by the generator come back record for record,
// byte for byte, with their positions and duplicate-chain order.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "recmgr/legacy/legacy.h"
#include "tests/legacy/fixtures.h"

namespace {

using legacygen::Plan;
using legacytest::sampleplan;

struct Case {
  const char* name;
  std::function<Plan()> make;
};

// A 6.x plan with many small variable records: more than one page-table group of data.
Plan manypages() {
  Plan s = sampleplan(6, 512, true, 900);
  s.fragmax = 30;
  return s;
}

const Case cases[] = {
    {"pre-6 fixed, 512", [] { return sampleplan(5, 512, false, 40); }},
    {"pre-6 fixed, level 3, 4096", [] { Plan s = sampleplan(5, 4096, false, 300); s.level = 3; return s; }},
    {"pre-6 variable, level 5, 1024", [] { Plan s = sampleplan(5, 1024, true, 60); s.level = 5; return s; }},
    {"pre-6 variable, one-byte fragments", [] { Plan s = sampleplan(5, 512, true, 12); s.fragmax = 7; return s; }},
    {"pre-6 variable, tails end in a bare pointer", [] { Plan s = sampleplan(5, 512, true, 20); s.emptylast = true; return s; }},
    {"6.0 variable, tails end in a bare pointer", [] { Plan s = sampleplan(6, 512, true, 20); s.emptylast = true; return s; }},
    {"pre-6 no keys", [] { Plan s = sampleplan(5, 512, false, 10); s.keys.clear(); return s; }},
    {"pre-6 no deletions, in order", [] { Plan s = sampleplan(5, 512, true, 30); s.deleted.clear(); s.slotorder.clear(); return s; }},
    {"pre-6 all deleted", [] { Plan s = sampleplan(5, 512, false, 3); s.deleted = {0, 1, 2}; return s; }},
    {"6.0 fixed, 512", [] { return sampleplan(6, 512, false, 40); }},
    {"6.0 fixed, second copies current", [] { Plan s = sampleplan(6, 1024, false, 50); s.second = true; return s; }},
    {"6.0 shadow pages, first copies current", [] { Plan s = sampleplan(6, 512, true, 50); s.shadow = true; return s; }},
    {"6.0 shadow pages, second copies current", [] { Plan s = sampleplan(6, 512, true, 50); s.shadow = true; s.second = true; return s; }},
    {"6.1 variable, 4096", [] { Plan s = sampleplan(6, 4096, true, 200); s.version = 0x0610; return s; }},
    {"6.0 spare pages before the data (second group)", [] { Plan s = sampleplan(6, 512, true, 30); s.spare = 140; return s; }},
    {"6.0 many pages over two groups", manypages},
    // 124 spares, the index and the data page fill group 0; the declared bound (127) lies in
    // a group the file does not have.
    {"6.0 page count bound beyond the last group", [] { Plan s = sampleplan(6, 512, false, 10); s.spare = 124; return s; }},
    {"6.0 bound page count exact", [] { Plan s = sampleplan(6, 2048, true, 40); s.extracount = 0; return s; }},
    {"6.0 reserved duplicate pointers", [] { Plan s = sampleplan(6, 1024, false, 40); s.reserved = 2; s.extraflags = 0x0100; return s; }},
    {"6.1 repeating duplicates keep no chain", [] {
       Plan s = sampleplan(6, 1024, false, 40);
       s.version = 0x0610;
       for (auto& g : s.keys[1].segs) g.flags |= 0x0080;
       return s;
     }},
};

TEST(LegacyRoundTrip, RecordsPositionsAndChains) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan s = c.make();
    legacygen::Output o = legacygen::build(s);
    legacy::File f;
    std::string why;
    ASSERT_EQ(legacytest::readbytes(o.bytes, f, why), recmgr::stok) << why;
    EXPECT_EQ(f.form, s.form == 6 ? recmgr::formv6 : recmgr::formpre6);
    EXPECT_EQ(f.reclen, s.reclen);
    EXPECT_EQ(f.pagesize, s.ps);
    EXPECT_EQ(f.physlen, o.physlen);
    legacytest::expectsame(s, o, f);
  }
}

// Records handed out one at a time by number, as a converter of large files
// reads them back from disk.
struct OnDemand : legacygen::RecordSource {
  std::vector<std::string> records;
  size_t count() const override { return records.size(); }
  std::string get(size_t i) const override { return records.at(i); }
};

// Written page by page from records read on demand, every shape of file is
// the one written whole from records in memory, page for page.
TEST(LegacyRoundTrip, PageByPageFromASourceIsTheSameFile) {
  std::vector<Case> shapes(std::begin(cases), std::end(cases));
  shapes.push_back({"pre-6 with an ACS page", [] {
                      Plan s = sampleplan(5, 512, false, 30);
                      s.keys = legacytest::samplekeys(true, false);
                      s.acs = true, s.acstable = legacygen::uppertable();
                      return s;
                    }});
  shapes.push_back({"6.1 with two ACS pages", [] {
                      Plan s = sampleplan(6, 1024, true, 40);
                      s.version = 0x0610;
                      s.keys = legacytest::samplekeys(true, false);
                      s.keys[2].segs[0].acs = 1;
                      s.acs = true, s.acstable = legacygen::uppertable();
                      s.moreacs.push_back({"SAME", legacygen::uppertable()});
                      return s;
                    }});
  for (int form : {5, 6})
    shapes.push_back({form == 5 ? "pre-6 truncated blanks" : "6.0 truncated blanks", [form] {
                        Plan s = sampleplan(form, 1024, true, 20);
                        s.truncate = true;
                        for (size_t i = 0; i < s.records.size(); i += 2) s.records[i] += std::string(i + 3, ' ');
                        return s;
                      }});
  for (const Case& c : shapes) {
    SCOPED_TRACE(c.name);
    Plan s = c.make();
    legacygen::Output whole = legacygen::build(s);
    OnDemand src;
    src.records = std::move(s.records);
    s.records.clear();
    s.source = &src;
    std::vector<std::string> pages;
    legacygen::Output paged = legacygen::write(s, [&](const std::string& pg) { pages.push_back(pg); });
    EXPECT_TRUE(paged.bytes.empty());
    ASSERT_EQ(pages.size() * s.ps, whole.bytes.size());
    for (size_t p = 0; p < pages.size(); p++)
      ASSERT_EQ(pages[p], whole.bytes.substr(p * s.ps, s.ps)) << "page " << p;
    EXPECT_EQ(paged.pos, whole.pos);
    EXPECT_EQ(paged.slotat, whole.slotat);
    EXPECT_EQ(paged.rank, whole.rank);
    EXPECT_EQ(paged.datapages, whole.datapages);
    EXPECT_EQ(paged.varpages, whole.varpages);
  }
}

TEST(LegacyRoundTrip, ManyPagesReallySpanTwoPageTableGroups) {
  Plan s = manypages();
  legacygen::Output o = legacygen::build(s);
  // 512-byte pages: the first group maps logical pages 1..126.
  ASSERT_GT(o.datapages.size() + o.varpages.size(), 126u);
  legacy::File f;
  std::string why;
  ASSERT_EQ(legacy::readimage(reinterpret_cast<const uint8_t*>(o.bytes.data()), o.bytes.size(), f, why), 0) << why;
  EXPECT_GT(f.records.back().pos / 512, 126u);
}

TEST(LegacyRoundTrip, TruncatedBlanksComeBack) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = sampleplan(form, 1024, true, 20);
    s.truncate = true;
    for (size_t i = 0; i < s.records.size(); i += 2) s.records[i] += std::string(i + 3, ' ');
    s.records[3] = s.records[3].substr(0, 16) + std::string(9, ' ');  // a tail of blanks only
    legacygen::Output o = legacygen::build(s);
    legacy::File f;
    std::string why;
    ASSERT_EQ(legacytest::readbytes(o.bytes, f, why), 0) << why;
    EXPECT_EQ(f.fileflags & 0x0003, 0x0003);
    legacytest::expectsame(s, o, f);
  }
}

TEST(LegacyRoundTrip, StaleShadowAndStaleHeaderAreNotRead) {
  // The stale FCR counts one more record and the stale PAT copy maps the first
  // data page to a copy with changed bytes and phantom slots: reading either
  // would break the round trip.
  for (bool second : {false, true}) {
    Plan s = sampleplan(6, 512, false, 20);
    s.shadow = true;
    s.second = second;
    legacygen::Output o = legacygen::build(s);
    legacy::File f;
    std::string why;
    ASSERT_EQ(legacytest::readbytes(o.bytes, f, why), 0) << why;
    legacytest::expectsame(s, o, f);
    // Swapping the usage counts makes the stale copies current: the reader then
    // follows them and the count no longer matches.
    std::string b = o.bytes;
    uint32_t cur = second ? 1 : 0;
    std::swap(b[cur * 512 + 4], b[(1 - cur) * 512 + 4]);
    std::swap(b[(2 + cur) * 512 + 4], b[(3 - cur) * 512 + 4]);
    EXPECT_EQ(legacytest::readbytes(b, f, why), recmgr::stio);
  }
}

TEST(LegacyRoundTrip, KeyOrderFollowsInsertionNotPosition) {
  Plan s = sampleplan(5, 512, false, 12);
  s.deleted.clear();
  legacygen::Output o = legacygen::build(s);
  legacy::File f;
  std::string why;
  ASSERT_EQ(legacytest::readbytes(o.bytes, f, why), 0) << why;
  // Slots are reversed, so physical order is record 11 first; for key 1 the
  // order of records must start with the oldest member of each chain.
  std::vector<uint32_t> order = legacy::keyorder(f, 1);
  ASSERT_EQ(order.size(), 12u);
  std::vector<uint32_t> ids;
  for (uint32_t i : order) {
    const uint8_t* r = legacy::recdata(f, i);
    ids.push_back(r[0] | r[1] << 8);
  }
  // Heads (rank 0) first: the records first inserted per group+score value
  // (ids 1000..1005), in position order (newest slot first).
  std::vector<uint32_t> heads(ids.begin(), ids.begin() + 6);
  EXPECT_EQ(heads, (std::vector<uint32_t>{1005, 1004, 1003, 1002, 1001, 1000}));
  std::vector<uint32_t> rest(ids.begin() + 6, ids.end());
  EXPECT_EQ(rest, (std::vector<uint32_t>{1011, 1010, 1009, 1008, 1007, 1006}));
  // Key 0 is unique: plain position order.
  std::vector<uint32_t> k0 = legacy::keyorder(f, 0);
  for (size_t i = 0; i < k0.size(); i++) EXPECT_EQ(k0[i], i);
}

}  // namespace
