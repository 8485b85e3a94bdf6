// save along a key path with null keys, recover in physical order past
// damaged records, and names from outside shown without control bytes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// Key 0: a 2-byte integer that is a null key when both bytes are 0; key 1: the name.
const char* const nulldesc =
    "record=40 variable=n key=2 page=512\n"
    "position=27 length=2 duplicates=y modifiable=y type=integer alternate=n nullkey=allsegs value=00 segment=n\n"
    "position=1 length=26 duplicates=n modifiable=n type=string alternate=n segment=n\n";

struct NullCase {
  const char* what;
  std::vector<int> numbers;  // key 0 of each record; 0 is the null value
  std::vector<std::string> args;  // after "save f.dat out.seq"
  int status;
  const char* out;
  const char* warning;  // "" for none
};

class NullKeySave : public ::testing::TestWithParam<NullCase> {};

TEST_P(NullKeySave, SaysWhatWasLeftOut) {
  const NullCase& c = GetParam();
  testcommon::TempDir dir;
  std::vector<std::string> recs, onpath;
  for (size_t i = 0; i < c.numbers.size(); ++i) {
    recs.push_back(record40("R" + std::to_string(i), static_cast<int16_t>(c.numbers[i]), ""));
    if (c.numbers[i]) onpath.push_back(recs.back());
  }
  dir.write("f.des", nulldesc);
  dir.write("in.seq", seqof(recs));
  ASSERT_EQ(rfutil({"create", "f.dat", "f.des"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "in.seq", "f.dat"}, dir.path()).status, 0);
  std::vector<std::string> args = {"save", "f.dat", "out.seq"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  auto r = rfutil(args, dir.path());
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, std::string(c.warning));
  EXPECT_EQ(dir.read("out.seq"), seqof(onpath));  // the key path, in key order
  auto v = rfutil({"recover", "f.dat", "all.seq"}, dir.path());
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(dir.read("all.seq"), seqof(recs));  // every record, in the order stored
}

INSTANTIATE_TEST_SUITE_P(
    Save, NullKeySave,
    ::testing::Values(
        NullCase{"one_null", {4, 0}, {}, 1, "1 record saved from f.dat\n",
                 "rfutil save: f.dat: 1 of 2 records saved: 1 has a null value for key 0 and is not on its "
                 "path; rfutil recover saves every record\n"},
        NullCase{"two_null", {0, 3, 0}, {}, 1, "1 record saved from f.dat\n",
                 "rfutil save: f.dat: 1 of 3 records saved: 2 have a null value for key 0 and are not on "
                 "its path; rfutil recover saves every record\n"},
        NullCase{"asked_for_key_0", {4, 0}, {"N", "0"}, 0, "1 record saved from f.dat\n",
                 "rfutil save: f.dat: 1 of 2 records saved: 1 has a null value for key 0 and is not on its "
                 "path; rfutil recover saves every record\n"},
        NullCase{"none_null", {1, 2}, {}, 0, "2 records saved from f.dat\n", ""}),
    [](const auto& info) { return std::string(info.param.what); });

// Replaces the stored bytes of record id with bytes (shorter than a record:
// unreadable for the engine).
void damage(const std::string& file, int id, const std::string& bytes) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE rmrec SET data = ?1 WHERE id = ?2", -1, &q, nullptr), SQLITE_OK);
  sqlite3_bind_blob(q, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(q, 2, id);
  EXPECT_EQ(sqlite3_step(q), SQLITE_DONE);
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_finalize(q);
  sqlite3_close(db);
}

TEST(Recover, GoesOnPastRecordsItCannotReadAndCountsThem) {
  testcommon::TempDir dir;
  std::vector<std::string> recs;
  for (const char* n : {"A", "B", "C", "D", "E"}) recs.push_back(record40(n, 1, n));
  dir.write("f.des", desc40);
  dir.write("in.seq", seqof(recs));
  ASSERT_EQ(rfutil({"create", "f.dat", "f.des"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "in.seq", "f.dat"}, dir.path()).status, 0);
  damage(dir.file("f.dat"), 2, "short");
  damage(dir.file("f.dat"), 3, "");
  auto r = rfutil({"recover", "f.dat", "out.seq"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "3 records recovered from f.dat\n");
  EXPECT_EQ(r.err, "rfutil recover: f.dat: 2 records could not be read (I/O error (status 2)) and are left out\n");
  EXPECT_EQ(dir.read("out.seq"), seqof({recs[0], recs[3], recs[4]}));
  // save stops at the damage and leaves its output as it was.
  dir.write("keep.seq", "old");
  auto s = rfutil({"save", "f.dat", "keep.seq", "N", "1"}, dir.path());
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("f.dat: cannot read record "), std::string::npos) << s.err;
  EXPECT_EQ(dir.read("keep.seq"), "old");
}

// No byte a terminal would act on: no C0 control but the line feed, no DEL,
// and no C1 control: in a UTF-8 locale neither the bytes 0x80-0xBF outside a
// two-byte sequence nor U+0080-U+009F (the names hold no longer sequences),
// in any other locale none of the bytes 0x80-0x9F.
bool plain(const std::string& s, bool utf8) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || (c >= 0x20 && c < 0x7F)) continue;
    if (c < 0x20 || c == 0x7F) return false;
    if (!utf8) {
      if (c < 0xA0) return false;
      continue;
    }
    unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (c < 0xC2 || c > 0xDF || next < 0x80 || next > 0xBF || (c == 0xC2 && next < 0xA0)) return false;
    ++i;
  }
  return true;
}

TEST(HostileNames, MessagesShowNoControlByteFromTheInput) {
  const std::vector<std::string> names = {
      "t\x1b]0;owned\x07.dat",            // window title
      "c\x1b]52;c;b3duZWQ=\x07.dat",      // clipboard
      "q\x1b[6n.dat",                     // cursor position report
      "k\x9b" "6n.dat",                   // 8-bit CSI
      "u\xc2\x9b" "6n.dat",               // CSI as a UTF-8 C1 code point
      "b\x08\x7f\r.dat",                  // backspace, DEL, carriage return
  };
  for (const char* locale : {"C", "C.UTF-8"}) {
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(locale) + " " + testing::PrintToString(name));
      testcommon::TempDir dir;
      auto run = [&](const std::vector<std::string>& args, const std::string& input = "") {
        std::vector<std::string> argv{RODAZIR_BIN_DIR "/rfutil"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = testcommon::runprocess(argv, dir.path(), input, {"LC_ALL=" + std::string(locale)});
        bool utf8 = std::string(locale) != "C";
        EXPECT_TRUE(plain(r.out, utf8)) << testing::PrintToString(r.out);
        EXPECT_TRUE(plain(r.err, utf8)) << testing::PrintToString(r.err);
        return r;
      };
      dir.write("d.des", desc40);
      dir.write(name + ".des", "record=40 variable=n key=1 page=512\nposition=1 length=4 duplicates=n "
                               "modifiable=n type=" + name + " alternate=n segment=n\n");
      run({"stat", name});                                   // cannot open NAME
      run({"load", name, "x.dat"});                          // cannot read NAME
      EXPECT_EQ(run({"create", name, "d.des"}).status, 0);
      run({"create", name, "d.des"});                        // NAME exists
      run({"create", "y.dat", name + ".des"});               // type=NAME: not a key type
      run({"load", "-", name}, seqof({record40("A", 1, "")}));  // 1 record loaded into NAME
      run({"stat", name});                                   // File Statistics for NAME
      run({"save", name, "out.seq"});                        // 1 record saved from NAME
      run({"save", name, name + "/none/out.seq"});           // directory "NAME/none" does not exist
      run({"recover", name, "out.seq"});
      run({"copy", name, name});                             // the same file
      run({"describe", name, "out.des"});
      run({name});                                           // unknown command "NAME"
      run({"save", name, "out.seq", name, "1"});              // usage
    }
  }
}

}  // namespace
