// The layout read from the header: keys, segments, flags, versions, ACS.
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
  // EXPECT, not ASSERT: gtest's fatal assertions need a function returning void. After a failed
  // read the caller still gets f, so callers check sizes with ASSERT before they index.
  EXPECT_EQ(legacytest::readbytes(legacygen::build(s).bytes, f, why), 0) << why;
  return f;
}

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
        // The plan's segments leave 0x0010 out and the writer adds it to each segment that another
        // one follows. In a two-segment key, segment 0 reads back with the bit and segment 1
        // without it.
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
    // -1 marks a key without a duplicate chain; the linked keys are numbered from 0 in key order,
    // so key 1 gets 0, key 2 gets 1 and nlinked ends at 2.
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
  // Version 0 leaves the plan's own version word in place, as the pre-6 form is described by its
  // level instead.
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
    // The ACS block as kept in memory: 0xAC in byte 0, the name from byte 1, and the 256-byte
    // table from byte 9. The five letters of UPPER fill bytes 1 to 5, so byte 6 is the first one
    // after the name and must be 0.
    EXPECT_EQ(f.acs[0][0], 0xAC);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.acs[0].data() + 1), 5), "UPPER");
    EXPECT_EQ(f.acs[0][6], 0);
    EXPECT_EQ(std::memcmp(f.acs[0].data() + 9, s.acstable.data(), 256), 0);
    EXPECT_EQ(f.keys[2].segs[0].acs, 0);
    EXPECT_EQ(f.keys[1].segs[0].acs, -1);
  }
}

TEST(LegacyLayout, AcsKeyWithoutAcsPageIsDamaged) {
  for (int form : {5, 6}) {
    Plan s = sampleplan(form, 1024, false, 10);
    // The same keys as in the test above, but acs is not set, so a segment asks for a sequence
    // that the file does not hold.
    s.keys = legacytest::samplekeys(true, false);
    legacy::File f;
    std::string why;
    EXPECT_EQ(legacytest::readbytes(legacygen::build(s).bytes, f, why), legacy::stdamaged) << form;
    EXPECT_NE(why.find("collating"), std::string::npos) << why;
  }
}

}  // namespace
