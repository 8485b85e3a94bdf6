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
