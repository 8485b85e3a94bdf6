// rfutil as a real process: create, load, save by key 0 and by a key with
// duplicates, stat, clone and copy, compared byte for byte.
#include <gtest/gtest.h>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// Four records whose bytes hold CR LF, NUL and Ctrl-Z, loaded in this order.
const std::vector<std::string> loaded = {
    record40("SMITH", 5, std::string("a\r\nb\x1a\0c", 7)),
    record40("ADAMS", -1, "12,\r\n"),
    record40("JONES", 5, std::string("\0\0\0", 3)),
    record40("BAKER", 2, "\x1a"),
};

// Each test starts with a fresh data.dat holding the four records. Those with a NUL inside are
// built with an explicit length, because a plain literal would end at the NUL.
class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("data.des", desc40);
    dir.write("data.seq", seqof(loaded));
    auto c = rfutil({"create", "data.dat", "data.des"}, dir.path());
    ASSERT_EQ(c.status, 0) << c.err;
    auto l = rfutil({"load", "data.seq", "data.dat"}, dir.path());
    ASSERT_EQ(l.status, 0) << l.err;
  }
  testcommon::TempDir dir;
};

// By name the order is ADAMS, BAKER, JONES, SMITH, which are the indices 1, 3, 2, 0 of loaded.
// Giving "N" "0" has to produce the same file as giving no key.
TEST_F(RoundTrip, SaveByKeyZeroIsInNameOrder) {
  auto s = rfutil({"save", "data.dat", "out.seq"}, dir.path());
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(dir.read("out.seq"), seqof({loaded[1], loaded[3], loaded[2], loaded[0]}));
  auto n = rfutil({"save", "data.dat", "out0.seq", "N", "0"}, dir.path());
  ASSERT_EQ(n.status, 0) << n.err;
  EXPECT_EQ(dir.read("out0.seq"), dir.read("out.seq"));
}

// The option letter is written in lower case here and is accepted too. The record with -1 comes
// first because the key is a signed integer; compared as unsigned values, its bytes FF FF would
// sort last.
TEST_F(RoundTrip, SaveByDuplicateKeyKeepsInsertionOrderOfEquals) {
  auto s = rfutil({"save", "data.dat", "out1.seq", "n", "1"}, dir.path());
  ASSERT_EQ(s.status, 0) << s.err;
  // -1, 2, then the two 5s oldest first: SMITH before JONES.
  EXPECT_EQ(dir.read("out1.seq"), seqof({loaded[1], loaded[3], loaded[0], loaded[2]}));
}

TEST_F(RoundTrip, CloneHasTheLayoutAndNoRecordsCopyFillsIt) {
  auto c = rfutil({"clone", "copy.dat", "data.dat"}, dir.path());
  ASSERT_EQ(c.status, 0) << c.err;
  auto empty = rfutil({"save", "copy.dat", "empty.seq"}, dir.path());
  ASSERT_EQ(empty.status, 0) << empty.err;
  // A file without records is saved as the end mark alone.
  EXPECT_EQ(dir.read("empty.seq"), "\x1a");
  auto k = rfutil({"copy", "data.dat", "copy.dat"}, dir.path());
  ASSERT_EQ(k.status, 0) << k.err;
  // Key 1 is compared because it has duplicates: SMITH was inserted before JONES and both have 5.
  // A copy that inserted the records in name order would swap them and fail here.
  ASSERT_EQ(rfutil({"save", "copy.dat", "c1.seq", "N", "1"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"save", "data.dat", "d1.seq", "N", "1"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("c1.seq"), dir.read("d1.seq"));
  auto a = rfutil({"stat", "data.dat"}, dir.path());
  auto b = rfutil({"stat", "copy.dat"}, dir.path());
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  // The first line carries the name of the file and differs, so the comparison starts at the first
  // newline.
  EXPECT_EQ(a.out.substr(a.out.find('\n')), b.out.substr(b.out.find('\n')));  // past the name line
}

TEST_F(RoundTrip, SavedFileLoadsBackToTheSameBytes) {
  ASSERT_EQ(rfutil({"save", "data.dat", "first.seq"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"clone", "again.dat", "data.dat"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "first.seq", "again.dat"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"save", "again.dat", "second.seq"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("second.seq"), dir.read("first.seq"));
}

TEST_F(RoundTrip, StatShowsCountsAndTheKeyTable) {
  auto s = rfutil({"stat", "data.dat"}, dir.path());
  ASSERT_EQ(s.status, 0) << s.err;
  // The newlines on both sides tie a text to a whole line, so that "Total Records = 4" could not
  // match a count such as 40.
  for (const char* line : {"File Statistics for data.dat\n", "\nPage Size = 512\n",
                           "\nTotal Records = 4\n", "\nRecord Length = 40\n",
                           "\nVariable Records = No\n", "\nTotal Number of Keys = 2\n",
                           "\nTotal Number of Segments = 2\n"})
    EXPECT_NE(s.out.find(line), std::string::npos) << line << "\n" << s.out;
  // Key 1 has 3 unique values for 4 records: -1, 2 and the 5 that SMITH and JONES share.
  EXPECT_NE(s.out.find("\n\nKey  Segment Position Length  Type    Flags Null Values*  Unique Values ACS\n"
                       "0    1       1        26      String        --            4             0\n"
                       "1    1       27       2       Integer MD    --            3             0\n"),
            std::string::npos)
      << s.out;
}

// A second load adds to the file; ZED sorts behind the other names and so ends up last.
TEST_F(RoundTrip, LoadAddsToRecordsAlreadyThere) {
  dir.write("more.seq", seqof({record40("ZED", 9, "z")}));
  ASSERT_EQ(rfutil({"load", "more.seq", "data.dat"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"save", "data.dat", "all.seq"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("all.seq"),
            seqof({loaded[1], loaded[3], loaded[2], loaded[0], record40("ZED", 9, "z")}));
}

TEST(Collation, AnAlternateSequenceFileOrdersTheKey) {
  testcommon::TempDir dir;
  // The file is one leading byte, a name filled to 8 characters and a table of 256 bytes, 265 in
  // total. The table maps each byte to the one it sorts as: 'a' (97) becomes 65, and bytes other
  // than a to z stay themselves.
  std::string acs = "\xAC" "UPPER   ";
  for (int c = 0; c < 256; ++c) acs += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  dir.write("upper.alt", acs);
  dir.write("a.des",
            "record=30 variable=n key=1 page=512\n"
            "position=1 length=20 duplicates=y modifiable=n type=string alternate=y segment=n\n"
            "name=upper.alt\n");
  // The 20-byte key takes in 15 of the filler letters, so after folding, SMITHAAA... comes before
  // SMITHBBB.... Without the table the capital S (83) would sort before the small a (97) and SMITH
  // would come ahead of adams.
  const std::string lowb = "smith" + std::string(25, 'b'), upa = "SMITH" + std::string(25, 'a');
  const std::string adams = "adams" + std::string(25, 'z');
  dir.write("a.seq", seqof({lowb, upa, adams}));
  ASSERT_EQ(rfutil({"create", "a.dat", "a.des"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "a.seq", "a.dat"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"save", "a.dat", "out.seq"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("out.seq"), seqof({adams, upa, lowb}));  // case folded by the table
}

// The input has a blank after the length and no Ctrl-Z. The save shows that the record came in
// whole and that output uses the comma and the end mark regardless.
TEST(SequentialInput, BlankSeparatorAndNoEndMarkAreAccepted) {
  testcommon::TempDir dir;
  dir.write("data.des", desc40);
  std::string r = record40("ONE", 1, "x");
  dir.write("in.seq", "40 " + r + "\r\n");
  ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
  auto l = rfutil({"load", "in.seq", "data.dat"}, dir.path());
  ASSERT_EQ(l.status, 0) << l.err;
  ASSERT_EQ(rfutil({"save", "data.dat", "out.seq"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("out.seq"), seqof({r}));
}

}  // namespace
