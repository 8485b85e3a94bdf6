// A legacy file is read lazily and may change under the reader: a key never
// used is never read (its damage does not show), a file rewritten in place
// while open gives records of its new state only, and a file cut short gives
// a status, never a signal or a record it does not hold.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/fileform.h"
#include "recmgr/legacy_store.h"
#include "tests/legacy/fixtures.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

using legacygen::Output;
using legacygen::Plan;
using namespace recmgr;

// Opens path without the Stat the fixture's open issues (Stat needs every
// key's order).
void openonly(rmtest::RmFile& f, const std::string& path) {
  std::string name = path;
  ASSERT_EQ(f.raw(opopen, nullptr, nullptr, name.data(), static_cast<int>(name.size() + 1), modereadonly), 0);
  f.isopen = true;
  f.reclen = 16;
  f.bufsize = 1024;
}

// Rewrites the file in place (same inode, pages overwritten, then cut or
// grown to the new length), as the board rewrites its file.
void overwrite(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
  ::close(fd);
}

// Waits until a change is due to be seen by the next positioning operation.
void pastcheck() { std::this_thread::sleep_for(std::chrono::milliseconds(checkms + 10)); }

// The live records of a plan.
std::set<std::string> records(const Plan& s) {
  std::set<std::string> out;
  for (size_t i : lhtest::liverecords(s)) out.insert(s.records[i]);
  return out;
}

// The returned record of the last call.
std::string got(const rmtest::RmFile& f) { return f.rec.substr(0, f.datalen); }

// Key 0 value (the 4-byte id) of a record id.
std::string idkey(uint32_t id) { return std::string(legacytest::samplerecord(id, "", "", 0, 0).substr(0, 4)); }

// Plan b: plan a with every third record's id and city changed, other deletions.
Plan changed(const Plan& a) {
  Plan b = a;
  for (size_t i = 0; i < b.records.size(); i += 3) {
    std::string r = legacytest::samplerecord(static_cast<uint32_t>(6000 + i), "delta", "Kyiv", 1, i % 50);
    b.records[i] = r;
  }
  b.deleted = {2, 5, 9, 14};
  return b;
}

TEST(LegacyLazy, AKeyNeverUsedIsNeverRead) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = legacytest::sampleplan(form, 512, true, 40);
    Output o = legacygen::build(s);
    // Key 1's chain closed into a ring (records 0 and 36 of one chain).
    std::string b = o.bytes;
    legacygen::putswapped(b, o.slotat[36] + o.dupsat + 4, o.pos[0]);
    legacygen::putswapped(b, o.slotat[0] + o.dupsat, o.pos[36]);
    testcommon::TempDir dir;
    std::string path = dir.write("L.DAT", b);
    rmtest::RmFile f;
    openonly(f, path);
    int n = 0, st = 0;
    for (st = f.step(opstepfirst); st == 0; st = f.step(opstepnext)) n++;
    EXPECT_EQ(st, steof);
    EXPECT_EQ(n, 30);
    n = 0;
    for (st = f.get(opgetfirst, 0); st == 0; st = f.get(opgetnext, 0)) n++;
    EXPECT_EQ(st, steof);
    EXPECT_EQ(n, 30);
    EXPECT_EQ(f.get(opgetfirst, 1), stio);
    EXPECT_NE(std::string(damagereason()).find("loop"), std::string::npos) << damagereason();
    EXPECT_EQ(f.get(opgetequal, 0, idkey(1002)), 0);  // key 0 still serves
  }
}

TEST(LegacyLazy, RewrittenUnderTheReaderGivesTheNewStateOnly) {
  for (int form : {5, 6})
  for (bool variable : {false, true}) {
    SCOPED_TRACE(std::to_string(form) + (variable ? " variable" : " fixed"));
    Plan a = legacytest::sampleplan(form, 512, variable, 40), b = changed(a);
    if (!variable)
      for (std::string& r : b.records) r.resize(16);
    std::set<std::string> ra = records(a), rb = records(b);
    testcommon::TempDir dir;
    std::string path = dir.write("C.DAT", legacygen::build(a).bytes);
    rmtest::RmFile f;
    openonly(f, path);
    // Builds key 0's order and reads one page of a (slots run backwards:
    // record 2 lies on the last data page, record 27 on the first).
    ASSERT_EQ(f.get(opgetequal, 0, idkey(1002)), 0);
    EXPECT_TRUE(ra.count(got(f)));
    std::string lastkey = got(f).substr(0, 4);
    overwrite(path, legacygen::build(b).bytes);
    // At once, before the stamp is due to be compared: record 27's old id is
    // still in the order built from a, but its record (on a page not read
    // yet) no longer holds it.
    EXPECT_EQ(f.get(opgetequal, 0, idkey(1027)), stnotfound);
    ASSERT_EQ(f.get(opgetequal, 0, idkey(6027)), 0);
    EXPECT_EQ(got(f), b.records[27]);
    // A walk begun on a continues on b, in key order.
    overwrite(path, legacygen::build(a).bytes);
    pastcheck();
    ASSERT_EQ(f.get(opgetequal, 0, lastkey), 0);
    overwrite(path, legacygen::build(b).bytes);
    pastcheck();
    std::string prev = lastkey;
    int st = 0;
    for (st = f.get(opgetnext, 0); st == 0; st = f.get(opgetnext, 0)) {
      EXPECT_TRUE(rb.count(got(f))) << "a record not of the new state";
      uint32_t id = legacygen::get16(got(f), 0) | legacygen::get16(got(f), 2) << 16;
      uint32_t was = legacygen::get16(prev, 0) | legacygen::get16(prev, 2) << 16;
      EXPECT_GT(id, was);
      prev = got(f).substr(0, 4);
    }
    EXPECT_EQ(st, steof);
    // Steps and a whole walk see exactly the new records.
    std::set<std::string> stepped, walked;
    for (st = f.step(opstepfirst); st == 0; st = f.step(opstepnext)) stepped.insert(got(f));
    EXPECT_EQ(st, steof);
    for (st = f.get(opgetfirst, 2); st == 0; st = f.get(opgetnext, 2)) walked.insert(got(f));
    EXPECT_EQ(st, steof);
    EXPECT_EQ(stepped, rb);
    std::set<std::string> nonnull;
    for (const std::string& r : rb)
      if (r.substr(10, 4) != "    ") nonnull.insert(r);
    EXPECT_EQ(walked, nonnull);
  }
}

TEST(LegacyLazy, CutShortUnderTheReaderGivesAStatus) {
  for (int form : {5, 6}) {
    for (bool wait : {false, true}) {
      SCOPED_TRACE(std::to_string(form) + (wait ? " after the check is due" : " at once"));
      Plan a = legacytest::sampleplan(form, 512, true, 80);
      std::string bytes = legacygen::build(a).bytes;
      std::set<std::string> ra = records(a);
      testcommon::TempDir dir;
      std::string path = dir.write("T.DAT", bytes);
      rmtest::RmFile f;
      openonly(f, path);
      ASSERT_EQ(f.step(opstepfirst), 0);
      ASSERT_EQ(f.get(opgetfirst, 1), 0);
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
      if (wait) pastcheck();
      int st = 0;
      for (st = f.step(opstepnext); st == 0; st = f.step(opstepnext)) EXPECT_TRUE(ra.count(got(f)));
      EXPECT_TRUE(st == stio || st == steof) << st;
      // Key 2's order is built now, from what is left: the count does not match.
      EXPECT_EQ(f.get(opgetfirst, 2), stio);
      ASSERT_EQ(::truncate(path.c_str(), 0), 0);
      if (wait) pastcheck();
      EXPECT_EQ(f.get(opgetnext, 1), stio);
      EXPECT_EQ(f.step(opstepfirst), stio);
    }
  }
}

}  // namespace

namespace {

uint32_t stat32(const std::string& b, size_t at) { return legacygen::get16(b, at) | legacygen::get16(b, at + 2) << 16; }

// Records and the unique counts of the three sample keys from a Stat result.
std::vector<uint32_t> statcounts(rmtest::RmFile& f) {
  std::string b;
  EXPECT_EQ(f.stat(b, 4096), 0);
  return {stat32(b, 6), stat32(b, 16 + 6), stat32(b, 16 + 16 + 6), stat32(b, 16 + 48 + 6)};
}

// Stat after records were added under the reader counts the new state, as
// the own form holding the same records does.
TEST(LegacyLazy, StatCountsTheRecordsAddedUnderTheReader) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan a = legacytest::sampleplan(form, 512, false, 20), c = a;
    for (uint32_t i = 0; i < 12; i++)
      c.records.push_back(legacytest::samplerecord(3000 + i, "new" + std::to_string(i % 4), i % 2 ? "Kyiv" : "Lima", 1, 0));
    c.slotorder.clear();
    testcommon::TempDir dir;
    lhtest::Pair want = lhtest::makepair(dir, "want", c);
    rmtest::RmFile own;
    ASSERT_EQ(own.open(want.ourpath), 0);
    std::vector<uint32_t> expected = statcounts(own);
    std::string path = dir.write("S.DAT", legacygen::build(a).bytes);
    rmtest::RmFile f;
    openonly(f, path);
    std::vector<uint32_t> before = statcounts(f);
    ASSERT_NE(before, expected);
    overwrite(path, legacygen::build(c).bytes);
    pastcheck();
    EXPECT_EQ(statcounts(f), expected);
  }
}

// A Get Direct on a key path places currency in the key order; when the
// record's key changed in place under the reader (the file's counters and
// size as they were, so only the record tells), the order is read again and
// the place found in it.
TEST(LegacyLazy, GetDirectPlacesCurrencyOnARecordChangedInPlace) {
  Plan a = legacytest::sampleplan(5, 512, false, 12);
  a.deleted.clear();
  a.slotorder.clear();
  Plan b = a;
  b.records[4] = legacytest::samplerecord(1004, "zzzzz", "Oslo", 0, 0);  // key 1: now the last
  testcommon::TempDir dir;
  std::string path = dir.write("P.DAT", legacygen::build(a).bytes);
  ASSERT_EQ(legacygen::build(a).bytes.size(), legacygen::build(b).bytes.size());
  rmtest::RmFile f;
  openonly(f, path);
  ASSERT_EQ(f.get(opgetequal, 0, idkey(1004)), 0);
  uint32_t pos = 0;
  ASSERT_EQ(f.position(&pos), 0);
  ASSERT_EQ(f.get(opgetfirst, 1), 0);  // key 1's order, built from a
  overwrite(path, legacygen::build(b).bytes);
  pastcheck();
  ASSERT_EQ(f.direct(pos, 1), 0);
  EXPECT_EQ(got(f), b.records[4]);
  EXPECT_EQ(f.get(opgetnext, 1), steof) << "the changed record is last in key 1";
  ASSERT_EQ(f.direct(pos, 1), 0);
  ASSERT_EQ(f.get(opgetprev, 1), 0);
  EXPECT_EQ(got(f).substr(4, 6), std::string("gamma\0", 6));
}

// Keys with few values keep each image once: every record is still found
// by its own value, the first of the order (the smallest value, in the
// file's first record) too, as in the own form.
TEST(LegacyLazy, SharedImagesOfDuplicatesServeEveryValue) {
  for (int form : {5, 6}) {
    SCOPED_TRACE(form);
    Plan s = legacytest::sampleplan(form, 512, false, 0);
    const char* groups[] = {"bbbbb", "ccccc", "aaaaa"};
    s.records.push_back(legacytest::samplerecord(1000, "aaaaa", "Oslo", 0, 0));
    for (uint32_t i = 1; i < 30; i++) s.records.push_back(legacytest::samplerecord(1000 + i, groups[i % 3], "Rome", 0, 0));
    s.deleted.clear();
    s.slotorder.clear();
    testcommon::TempDir dir;
    lhtest::Pair p = lhtest::makepair(dir, "shared", s);
    rmtest::RmFile legacy, own;
    ASSERT_EQ(legacy.open(p.legacypath), 0);
    ASSERT_EQ(own.open(p.ourpath), 0);
    for (int k : {1, 2}) {
      std::multiset<std::string> lw, ow;
      std::string lkeys, okeys;
      for (int st = legacy.get(opgetfirst, k); st == 0; st = legacy.get(opgetnext, k)) lw.insert(got(legacy)), lkeys += legacy.key.substr(0, 8) + "|";
      for (int st = own.get(opgetfirst, k); st == 0; st = own.get(opgetnext, k)) ow.insert(got(own)), okeys += own.key.substr(0, 8) + "|";
      EXPECT_EQ(lkeys, okeys) << "key " << k;
      EXPECT_EQ(lw, ow) << "key " << k;
    }
    for (const char* g : {"aaaaa", "bbbbb", "ccccc"}) {
      std::string v = std::string(g) + std::string(1, '\0') + std::string(2, '\0');
      ASSERT_EQ(legacy.get(opgetequal, 1, v), 0) << g;
      EXPECT_EQ(got(legacy).substr(4, 5), g);
    }
  }
}

}  // namespace
