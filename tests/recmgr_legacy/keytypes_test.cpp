// Keys of every type and a collating sequence per key on legacy files: each
// key type's file, written by the legacy writer in every form, gives its
// records in the order of the table of values; so does its converted copy
// (rfutil clone, then copy). The two layouts real files showed: a pre-6 file
// with unsigned binary keys of 6 and 2 bytes, and a 6.1 file whose keys sort
// through sequences of their own, in the legacy forms and in our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "tests/common/process.h"
#include "tests/legacy/gen.h"
#include "tests/recmgr/typeorder.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

using legacygen::Plan;
using namespace recmgr;

// rfutil with args in dir.
testcommon::ProcessResult rfutil(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv = {RODAZIR_BIN_DIR "/rfutil"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testcommon::runprocess(argv, dir);
}

// The byte at `at` of each record met walking key k from first to last.
std::vector<int> walkbytes(rmtest::RmFile& f, int k, size_t at) {
  std::vector<int> out;
  for (int st = f.get(opgetfirst, k); st == 0; st = f.get(opgetnext, k))
    out.push_back(static_cast<uint8_t>(f.rec[at]));
  return out;
}

// Opens path read-only and walks key k.
std::vector<int> walkfile(const std::string& path, int k, size_t at) {
  rmtest::RmFile f;
  EXPECT_EQ(f.open(path, modereadonly), 0) << path;
  f.bufsize = 1024;
  return walkbytes(f, k, at);
}

// Converts a file into our own form with rfutil clone and copy.
void convert(const std::string& dir, const std::string& from, const std::string& to) {
  auto c = rfutil({"clone", to, from}, dir);
  ASSERT_EQ(c.status, 0) << c.err;
  auto p = rfutil({"copy", from, to}, dir);
  ASSERT_EQ(p.status, 0) << p.err;
}

struct Form {
  const char* name;
  int form;
  uint16_t version;
};
const Form forms[] = {{"pre-6", 5, 0}, {"6.0", 6, 0x0600}, {"6.1", 6, 0x0610}};

// One key of one typed segment with duplicates; each record its value and
// then its insertion number.
Plan typeplan(const Form& f, const rmtest::TypeOrder& t) {
  Plan s;
  s.form = f.form;
  s.version = f.version;
  s.reclen = static_cast<uint16_t>(std::max(t.len + 1, 4));
  s.keys = {{{{0, static_cast<uint16_t>(t.len), uint16_t(kfdup | kfext), static_cast<uint8_t>(t.type)}}}};
  std::vector<std::string> values = rmtest::shuffled(t);
  for (size_t i = 0; i < values.size(); i++) {
    std::string r = values[i] + static_cast<char>(i);
    r.resize(s.reclen, '\0');
    s.records.push_back(r);
  }
  return s;
}

TEST(LegacyKeyTypes, EveryTypeSortsAsTheTableSaysInEveryFormAndAfterConversion) {
  for (const rmtest::TypeOrder& t : rmtest::typeorders()) {
    for (const Form& f : forms) {
      SCOPED_TRACE(std::string(t.what) + ", " + f.name);
      testcommon::TempDir dir;
      lhtest::writefile(dir.file("T.DAT"), legacygen::build(typeplan(f, t)).bytes);
      std::vector<int> want = rmtest::expectedorder(t);
      EXPECT_EQ(walkfile(dir.file("T.DAT"), 0, static_cast<size_t>(t.len)), want);
      if (f.version != 0x0610) continue;  // one conversion per type is enough
      convert(dir.path(), "T.DAT", "T.RZ");
      EXPECT_EQ(walkfile(dir.file("T.RZ"), 0, static_cast<size_t>(t.len)), want);
    }
  }
}

// A record of the first layout: 6-byte unsigned id at 0, 2-byte unsigned
// code at 6, 30-byte zstring name at 24, the insertion number at 100.
std::string binaryrecord(uint64_t id, uint16_t code, const std::string& name, int n) {
  std::string r(493, '\0');
  for (int i = 0; i < 6; i++) r[static_cast<size_t>(i)] = static_cast<char>(id >> (8 * i));
  r[6] = static_cast<char>(code), r[7] = static_cast<char>(code >> 8);
  r.replace(24, name.size(), name);
  r[100] = static_cast<char>(n);
  return r;
}

// The first layout: key 0 the unique 6-byte id (flags 0x0104), key 1 the
// name with duplicates, key 2 the code with duplicates.
Plan binaryplan(const Form& f) {
  Plan s;
  s.form = f.form;
  s.version = f.version;
  s.ps = 1024;
  s.reclen = 493;
  s.keys = {{{{0, 6, 0x0104, ktunsigned}}}, {{{24, 30, 0x0101, ktzstring}}}, {{{6, 2, 0x0105, ktunsigned}}}};
  s.records = {binaryrecord(0x010000000000, 0x0100, "bob", 0), binaryrecord(0xFF, 0x00FF, "alice", 1),
               binaryrecord(0x0100, 0x0100, "Bob", 2), binaryrecord(0xFFFFFFFFFF, 2, std::string("alice\0zz", 8), 3),
               binaryrecord(5, 0x0100, "al", 4), binaryrecord(0xFF00, 0x00FF, "bob", 5)};
  return s;
}

// Key orders of the first layout: ids as numbers, names as bytes up to the
// terminator, codes as numbers; equal values oldest first.
const std::vector<int> binaryorders[] = {{4, 1, 2, 5, 3, 0}, {2, 4, 1, 3, 0, 5}, {3, 1, 5, 0, 2, 4}};

TEST(LegacyKeyTypes, UnsignedBinaryKeysOfSixAndTwoBytes) {
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    testcommon::TempDir dir;
    lhtest::Pair p = lhtest::makepair(dir, "BIN", binaryplan(f));
    for (const std::string& path : {p.legacypath, p.ourpath})
      for (int k = 0; k < 3; k++) EXPECT_EQ(walkfile(path, k, 100), binaryorders[k]) << path << " key " << k;
    auto st = rfutil({"stat", "BIN.dat"}, dir.path());
    ASSERT_EQ(st.status, 0) << st.err;
    EXPECT_NE(st.out.find("0    1       1        6       Unsigned Binary"), std::string::npos) << st.out;
  }
}

// Upper- and lower-case folding tables.
std::array<uint8_t, 256> foldtable(bool upper) {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; i++) {
    bool fold = upper ? (i >= 'a' && i <= 'z') : (i >= 'A' && i <= 'Z');
    t[static_cast<size_t>(i)] = static_cast<uint8_t>(fold ? (upper ? i - 32 : i + 32) : i);
  }
  return t;
}

// The second layout, 6.1: 128-byte records; key 0 a string through ALLCAPS,
// key 1 a unique unsigned number, key 2 a string through LOWER (numbered
// sequences, flags 0x0420); the insertion number at 100.
Plan sequenceplan() {
  Plan s;
  s.form = 6;
  s.version = 0x0610;
  s.ps = 1024;
  s.reclen = 128;
  s.acs = true;
  s.acsname = "ALLCAPS";
  s.acstable = foldtable(true);
  s.moreacs = {{"LOWER", foldtable(false)}};
  const uint16_t numbered = kfdup | kfext | kfacs | kfnocase;
  legacygen::Seg lower{20, 4, numbered, ktstring};
  lower.acs = 1;
  s.keys = {{{{0, 4, numbered, ktstring}}}, {{{10, 2, kfext, ktunsigned}}}, {{lower}}};
  const struct { const char* text; uint16_t number; } rows[] = {
      {"aaa", 300}, {"[[[", 2}, {"BBB", 256}, {"ccc", 7}, {"AAA", 1}};
  for (int i = 0; i < 5; i++) {
    std::string r(128, '\0');
    r.replace(0, 3, rows[i].text);
    r.replace(20, 3, rows[i].text);
    r[10] = static_cast<char>(rows[i].number), r[11] = static_cast<char>(rows[i].number >> 8);
    r[100] = static_cast<char>(i);
    s.records.push_back(r);
  }
  return s;
}

// ALLCAPS: A A B C [; numbers: 1 2 7 256 300; LOWER: [ a a b c.
const std::vector<int> sequenceorders[] = {{0, 4, 2, 3, 1}, {4, 1, 3, 2, 0}, {1, 0, 4, 2, 3}};

TEST(LegacyKeyTypes, EachKeySortsThroughItsOwnSequence) {
  testcommon::TempDir dir;
  lhtest::Pair p = lhtest::makepair(dir, "SEQ", sequenceplan());
  convert(dir.path(), "SEQ.dat", "SEQ2.rz");
  for (const std::string& path : {p.legacypath, p.ourpath, dir.file("SEQ2.rz")}) {
    for (int k = 0; k < 3; k++) EXPECT_EQ(walkfile(path, k, 100), sequenceorders[k]) << path << " key " << k;
    rmtest::RmFile f;
    ASSERT_EQ(f.open(path, modereadonly), 0);
    std::string st;
    ASSERT_EQ(f.stat(st, 1000, -1), 0);
    EXPECT_EQ(st.size(), 594u) << path;
    EXPECT_EQ(st.substr(64 + 1, 7), "ALLCAPS");
    EXPECT_EQ(st.substr(64 + 265 + 1, 5), "LOWER");
    EXPECT_EQ(st[16 + 32 + 15], 1);  // key 2: sequence 1
  }
  auto st = rfutil({"stat", "SEQ.dat"}, dir.path());
  ASSERT_EQ(st.status, 0) << st.err;
  EXPECT_NE(st.out.find(" 0 ALLCAPS\n"), std::string::npos) << st.out;
  EXPECT_NE(st.out.find(" 1 LOWER\n"), std::string::npos) << st.out;
}

}  // namespace
