// Description files that name a collating sequence per key, and key types of
// every kind: create builds them, stat shows each key's type and sequence,
// clone and copy carry them, describe writes them back.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// A 265-byte ACS file named name that folds letters to upper or lower case.
std::string foldacs(const char* name, bool upper) {
  std::string b = "\xAC" + std::string(name);
  b.resize(9, '\0');
  for (int c = 0; c < 256; ++c) {
    bool fold = upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z');
    b += static_cast<char>(fold ? (upper ? c - 32 : c + 32) : c);
  }
  return b;
}

// 8-byte records: a letter at 1 (key 0), a number at 3 (key 1), the same
// letter at 5 (key 2), the tag at 8.
std::string row(char letter, char number, char tag) {
  return std::string{letter, ' ', number, ' ', letter, ' ', ' ', tag};
}

const char* const threekeys =
    "record=8 variable=n key=3 page=512\n"
    "position=1 length=1 duplicates=y modifiable=n type=string alternate=y segment=n\n"
    "%0"
    "position=3 length=1 duplicates=n modifiable=n type=string alternate=n segment=n\n"
    "position=5 length=1 duplicates=y modifiable=n type=string alternate=y segment=n\n"
    "%2";

// The description with the name= elements of key 0 and key 2 put in.
std::string describe(const std::string& key0, const std::string& key2) {
  std::string d = threekeys;
  d.replace(d.find("%0"), 2, key0);
  d.replace(d.find("%2"), 2, key2);
  return d;
}

// Tags in the order of key k of file (rfutil save N k).
std::string savedtags(const testcommon::TempDir& dir, const std::string& file, int k) {
  auto r = rfutil({"save", file, "out.seq", "N", std::to_string(k)}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::string seq = dir.read("out.seq"), tags;
  for (size_t at = 0; (at = seq.find("8,", at)) != std::string::npos; at += 12) tags += seq[at + 9];
  return tags;
}

// Key 0 through ALLCAPS, key 2 through LOWER: '[' sorts between the cases.
constexpr const char* byallcaps = "15342";
constexpr const char* bylower = "21534";

TEST(Sequences, EachKeySortsThroughTheFileItNamesAndCloneCarriesThem) {
  const struct { const char* what; std::string desc; } cases[] = {
      {"a name per key", describe("name=allcaps.alt\n", "name=lower.alt\n")},
      {"the file's name for key 0", describe("", "name=lower.alt\nname=allcaps.alt\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testcommon::TempDir dir;
    dir.write("allcaps.alt", foldacs("ALLCAPS", true));
    dir.write("lower.alt", foldacs("LOWER", false));
    dir.write("s.des", c.desc);
    dir.write("s.seq", seqof({row('a', '1', '1'), row('[', '2', '2'), row('B', '3', '3'), row('c', '4', '4'),
                              row('A', '5', '5')}));
    auto cr = rfutil({"create", "s.dat", "s.des"}, dir.path());
    ASSERT_EQ(cr.status, 0) << cr.err;
    ASSERT_EQ(rfutil({"load", "s.seq", "s.dat"}, dir.path()).status, 0);
    EXPECT_EQ(savedtags(dir, "s.dat", 0), byallcaps);
    EXPECT_EQ(savedtags(dir, "s.dat", 2), bylower);
    auto st = rfutil({"stat", "s.dat"}, dir.path());
    ASSERT_EQ(st.status, 0) << st.err;
    EXPECT_NE(st.out.find("\n0    1       1        1       String D     --            4             0 ALLCAPS\n"),
              std::string::npos) << st.out;
    EXPECT_NE(st.out.find("\n2    1       5        1       String D     --            4             1 LOWER\n"),
              std::string::npos) << st.out;
    ASSERT_EQ(rfutil({"clone", "c.dat", "s.dat"}, dir.path()).status, 0);
    ASSERT_EQ(rfutil({"copy", "s.dat", "c.dat"}, dir.path()).status, 0);
    EXPECT_EQ(savedtags(dir, "c.dat", 0), byallcaps);
    EXPECT_EQ(savedtags(dir, "c.dat", 2), bylower);
    auto cs = rfutil({"stat", "c.dat"}, dir.path());
    EXPECT_EQ(cs.out.substr(cs.out.find("\nKey ")), st.out.substr(st.out.find("\nKey ")));
    // describe writes a name per key and a file per sequence; create reads them back.
    auto de = rfutil({"describe", "s.dat", "d.des"}, dir.path());
    ASSERT_EQ(de.status, 0) << de.err;
    EXPECT_NE(dir.read("d.des").find("segment=n\nname=d.des.0.alt\n"), std::string::npos) << dir.read("d.des");
    EXPECT_NE(dir.read("d.des").find("segment=n\nname=d.des.1.alt\n"), std::string::npos) << dir.read("d.des");
    auto dc = rfutil({"create", "d.dat", "d.des"}, dir.path());
    ASSERT_EQ(dc.status, 0) << dc.err << dir.read("d.des");
    ASSERT_EQ(rfutil({"load", "s.seq", "d.dat"}, dir.path()).status, 0);
    EXPECT_EQ(savedtags(dir, "d.dat", 0), byallcaps);
    EXPECT_EQ(savedtags(dir, "d.dat", 2), bylower);
    auto ds = rfutil({"stat", "d.dat"}, dir.path());
    EXPECT_EQ(ds.out.substr(ds.out.find("\nKey ")), st.out.substr(st.out.find("\nKey ")));
  }
}

TEST(Sequences, AKeyWithoutAnyNameIsRefused) {
  testcommon::TempDir dir;
  dir.write("s.des", describe("", ""));
  auto r = rfutil({"create", "s.dat", "s.des"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("alternate=y needs name="), std::string::npos) << r.err;
}

TEST(KeyTypes, CreateAcceptsEveryTypeWithAnOrder) {
  const struct { const char* type; int len; const char* label; } types[] = {
      {"unsigned binary", 6, "Unsigned Binary"}, {"uns", 3, "Unsigned Binary"}, {"float", 8, "Float"},
      {"bfloat", 4, "BFloat"}, {"btl", 8, "BFloat"}, {"date", 4, "Date"}, {"time", 4, "Time"},
      {"decimal", 5, "Decimal"}, {"money", 8, "Money"}, {"logical", 1, "Logical"},
      {"numeric", 10, "Numeric"}, {"integer", 8, "Integer"},
  };
  std::string desc = "record=80 variable=n key=" + std::to_string(std::size(types)) + " page=1024\n";
  for (const auto& t : types)
    desc += "position=1 length=" + std::to_string(t.len) + " duplicates=y modifiable=n type=" + t.type +
            " alternate=n segment=n\n";
  testcommon::TempDir dir;
  dir.write("t.des", desc);
  auto r = rfutil({"create", "t.dat", "t.des"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  auto st = rfutil({"stat", "t.dat"}, dir.path());
  ASSERT_EQ(st.status, 0) << st.err;
  for (size_t k = 0; k < std::size(types); k++) {
    char line[80];
    std::snprintf(line, sizeof line, "\n%-4zu 1       1        %-7d %-6s", k, types[k].len, types[k].label);
    EXPECT_NE(st.out.find(line), std::string::npos) << line << "\n" << st.out;
  }
}

}  // namespace
