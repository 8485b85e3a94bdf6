// rfutil refusals: each names the file and the record or line, exits
// non-zero and leaves the files as they were.
#include <gtest/gtest.h>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// The one record in the file before each refused load. Its name is the value that the case
// duplicate_unique_key collides with, and saving it back afterwards shows that it survived.
const std::string first = record40("FIRST", 1, "kept");

// One refused load: seq holds the raw bytes of bad.seq, malformed on purpose, and what becomes the
// last part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct LoadCase {
  const char* what;
  std::string seq;
  const char* message;  // part of the error message
};

// Each case starts from a fresh directory with data.dat holding the single record first, so no
// case sees what another one left.
class LoadRefusal : public ::testing::TestWithParam<LoadCase> {
 protected:
  void SetUp() override {
    dir.write("data.des", desc40);
    dir.write("first.seq", seqof({first}));
    ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
    ASSERT_EQ(rfutil({"load", "first.seq", "data.dat"}, dir.path()).status, 0);
  }
  testcommon::TempDir dir;
};

TEST_P(LoadRefusal, LeavesTheFileAsItWas) {
  const LoadCase& c = GetParam();
  dir.write("bad.seq", c.seq);
  // Taken after bad.seq is written, so the input file is covered by the comparison as well. The
  // save below has to come after that comparison, since after.seq would add an entry to the second
  // snapshot.
  auto before = snapshot(dir.path());
  auto r = rfutil({"load", "bad.seq", "data.dat"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(dir.path()), before);  // no change, no side file
  // Equal bytes show that nothing was written; the save also shows that rfutil can still open the
  // file and read its record through key 0.
  auto s = rfutil({"save", "data.dat", "after.seq"}, dir.path());
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(dir.read("after.seq"), seqof({first}));
}

// The sequential form without its end-of-file mark.
std::string seqnoend(const std::vector<std::string>& records) {
  // seqof ends with the Ctrl-Z mark, one character, and pop_back takes off just that. A malformed
  // record can then be appended directly behind good ones instead of behind the end mark.
  std::string s = seqof(records);
  s.pop_back();
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Load, LoadRefusal,
    ::testing::Values(
        LoadCase{"duplicate_unique_key",
                 seqof({record40("A", 1, ""), record40("B", 2, ""), record40("FIRST", 3, "")}),
                 "bad.seq: record 3: duplicate value in a key without duplicates of data.dat"},
        LoadCase{"duplicate_within_load",
                 seqof({record40("A", 1, ""), record40("A", 2, "")}), "bad.seq: record 2: duplicate"},
        // A load checks repeated values after its records: the first record
        // that fails is still the one named.
        LoadCase{"first_of_two_duplicates",
                 seqof({record40("A", 1, ""), record40("B", 2, ""), record40("C", 3, ""), record40("B", 4, ""),
                        record40("A", 5, "")}),
                 "bad.seq: record 4: duplicate value in a key without duplicates of data.dat"},
        LoadCase{"duplicate_before_short_record",
                 seqof({record40("A", 1, ""), record40("A", 2, ""), record40("B", 1, "").substr(0, 39)}),
                 "bad.seq: record 2: duplicate value"},
        LoadCase{"short_record_before_duplicate",
                 seqof({record40("A", 1, ""), record40("B", 1, "").substr(0, 39), record40("A", 2, "")}),
                 "bad.seq: record 2: length 39 differs"},
        LoadCase{"duplicate_before_malformed",
                 seqnoend({record40("A", 1, ""), record40("FIRST", 2, "")}) + "40;" + record40("B", 1, "") + "\r\n",
                 "bad.seq: record 2: duplicate value"},
        LoadCase{"short_record", seqof({record40("A", 1, ""), record40("B", 1, "").substr(0, 39)}),
                 "bad.seq: record 2: length 39 differs from the record length 40 of data.dat"},
        LoadCase{"long_record", seqof({record40("A", 1, "") + "x"}),
                 "bad.seq: record 1: length 41 differs"},
        LoadCase{"no_comma", seqnoend({record40("A", 1, "")}) + "40;" + record40("B", 1, "") + "\r\n",
                 "bad.seq: record 2: a comma expected"},
        LoadCase{"no_length", seqnoend({record40("A", 1, "")}) + "," + record40("B", 1, "") + "\r\n",
                 "bad.seq: record 2: a record length in digits expected"},
        LoadCase{"no_crlf", "40," + record40("A", 1, "") + "\n", "bad.seq: record 1: CR LF expected"},
        LoadCase{"cut_short", seqnoend({record40("A", 1, "")}) + "40," + record40("B", 1, "").substr(0, 10),
                 "bad.seq: record 2: the file ends inside the record"}),
    [](const auto& info) { return std::string(info.param.what); });

// The fixture holds no directory, so each case makes its own. A snapshot with one entry afterwards
// means that neither new.dat nor a temporary file was left behind.
TEST_P(DescRefusal, CreatesNothing) {
  const DescCase& c = GetParam();
  testcommon::TempDir dir;
  dir.write("bad.des", c.desc);
  auto r = rfutil({"create", "new.dat", "bad.des"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(snapshot(dir.path()).size(), 1u);  // only the description
}

// The tail of a correct key line. The leading blank lets it follow "length=4" directly, and the
// newline ends the line, so a row can concentrate on the element it spoils.
const std::string seg = " duplicates=n modifiable=n type=string alternate=n segment=n\n";

INSTANTIATE_TEST_SUITE_P(
    Create, DescRefusal,
    ::testing::Values(
        DescCase{"float_length",
                 "record=8 variable=n key=1 page=512\nposition=1 length=2 duplicates=n "
                 "modifiable=n type=float alternate=n segment=n\n",
                 "bad.des: line 2: length=2 is not allowed for type float"},
        DescCase{"date_short_form",
                 "record=8 variable=n key=1 page=512\nposition=1 length=2 duplicates=n "
                 "modifiable=n type=dat alternate=n segment=n\n",
                 "length=2 is not allowed for type date"},
        DescCase{"out_of_order", "record=8 variable=n page=512 key=1\nposition=1 length=4" + seg,
                 "bad.des: line 1: \"key=\" expected here, found \"page=\""},
        DescCase{"missing_segment",
                 "record=8 variable=n key=1 page=512\nposition=1 length=4 duplicates=n "
                 "modifiable=n type=string alternate=n\n",
                 "\"segment=\" is missing"},
        DescCase{"not_an_element", "record=8 variable=n key=1 page=512\nposition = 1" + seg,
                 "bad.des: line 2: \"position\" is not a keyword=value element"},
        DescCase{"bad_page", "record=8 variable=n key=1 page=600\nposition=1 length=4" + seg,
                 "page=600: must be a multiple of 512"},
        DescCase{"key_beyond_record", "record=8 variable=n key=1 page=512\nposition=7 length=4" + seg,
                 "ends beyond the record"},
        DescCase{"integer_length", "record=8 variable=n key=1 page=512\nposition=1 length=3 "
                 "duplicates=n modifiable=n type=int alternate=n segment=n\n",
                 "length=3 is not allowed for type integer"},
        DescCase{"unknown_type", "record=8 variable=n key=1 page=512\nposition=1 length=3 "
                 "duplicates=n modifiable=n type=st alternate=n segment=n\n",
                 "type=st: not a key type"},
        DescCase{"left_over", "record=8 variable=n key=1 page=512\nposition=1 length=4" + seg +
                 "position=5 length=2" + seg,
                 "bad.des: line 3: \"position=\" is out of place"},
        DescCase{"null_without_value", "record=8 variable=n key=1 page=512\nposition=1 length=4 "
                 "duplicates=n modifiable=n type=string alternate=n null=y segment=n\n",
                 "\"value=\" expected here, found \"segment=\""}),
    [](const auto& info) { return std::string(info.param.what); });

// One wrong command line: args is what follows the program name, and usage is the text expected
// within standard error, which for an unknown command is the complaint rather than a usage line.
struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  const char* usage;
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

// The directory is empty, so names such as "a" do not exist. Status 2 with the usage text shows
// that the arguments are judged before a file is opened; a missing file would give status 1, as in
// Failures below.
TEST_P(Usage, WrongCallsSayHowToCall) {
  testcommon::TempDir dir;
  auto r = rfutil(GetParam().args, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(GetParam().usage), std::string::npos) << r.err;
}

// The rows try too few and too many arguments for the commands. For save they also try a letter
// other than N, an N without its number, and the key numbers 119 and -1, which are refused as
// wrong calls without looking at the file.
INSTANTIATE_TEST_SUITE_P(
    Args, Usage,
    ::testing::Values(UsageCase{"none", {}, "usage: rfutil create|load|save|recover|stat|describe|clone|copy"},
                      UsageCase{"unknown", {"frobnicate"}, "unknown command \"frobnicate\""},
                      UsageCase{"create", {"create", "x.dat"}, "usage: rfutil create FILE DESCFILE"},
                      UsageCase{"load", {"load", "a", "b", "c"}, "usage: rfutil load SEQFILE FILE"},
                      UsageCase{"save", {"save", "a"}, "usage: rfutil save FILE SEQFILE [N KEYNUM]"},
                      UsageCase{"save_letter", {"save", "a", "b", "K", "1"},
                                "usage: rfutil save FILE SEQFILE [N KEYNUM]"},
                      UsageCase{"save_no_number", {"save", "a", "b", "N"},
                                "usage: rfutil save FILE SEQFILE [N KEYNUM]"},
                      UsageCase{"create_three", {"create", "a", "b", "c"}, "usage: rfutil create FILE DESCFILE"},
                      UsageCase{"load_one", {"load", "a"}, "usage: rfutil load SEQFILE FILE"},
                      UsageCase{"load_none", {"load"}, "usage: rfutil load SEQFILE FILE"},
                      UsageCase{"save_five", {"save", "a", "b", "N", "1", "x"},
                                "usage: rfutil save FILE SEQFILE [N KEYNUM]"},
                      UsageCase{"save_three", {"save", "a", "b", "N"}, "usage: rfutil save FILE SEQFILE [N KEYNUM]"},
                      UsageCase{"save_key_119", {"save", "a", "b", "N", "119"},
                                "usage: rfutil save FILE SEQFILE [N KEYNUM]"},
                      UsageCase{"save_key_minus", {"save", "a", "b", "N", "-1"},
                                "usage: rfutil save FILE SEQFILE [N KEYNUM]"},
                      UsageCase{"recover_one", {"recover", "a"}, "usage: rfutil recover FILE SEQFILE"},
                      UsageCase{"recover_three", {"recover", "a", "b", "c"}, "usage: rfutil recover FILE SEQFILE"},
                      UsageCase{"stat", {"stat"}, "usage: rfutil stat FILE"},
                      UsageCase{"stat_two", {"stat", "a", "b"}, "usage: rfutil stat FILE"},
                      UsageCase{"describe_none", {"describe"}, "usage: rfutil describe FILE [DESCFILE]"},
                      UsageCase{"describe_three", {"describe", "a", "b", "c"}, "usage: rfutil describe FILE [DESCFILE]"},
                      UsageCase{"clone", {"clone", "a"}, "usage: rfutil clone NEWFILE FILE"},
                      UsageCase{"clone_three", {"clone", "a", "b", "c"}, "usage: rfutil clone NEWFILE FILE"},
                      UsageCase{"copy", {"copy"}, "usage: rfutil copy FROM TO"},
                      UsageCase{"copy_three", {"copy", "a", "b", "c"}, "usage: rfutil copy FROM TO"}),
    [](const auto& info) { return std::string(info.param.what); });

// Help that was asked for goes to standard output with status 0 and leaves standard error empty,
// whereas the usage text after a wrong call goes to standard error with status 2.
TEST(Help, ListsEveryCommand) {
  testcommon::TempDir dir;
  auto r = rfutil({"--help"}, dir.path());
  EXPECT_EQ(r.status, 0);
  for (const char* u : {"rfutil create FILE DESCFILE", "rfutil load SEQFILE FILE",
                        "rfutil save FILE SEQFILE [N KEYNUM]", "rfutil recover FILE SEQFILE",
                        "rfutil stat FILE", "rfutil describe FILE [DESCFILE]",
                        "rfutil clone NEWFILE FILE", "rfutil copy FROM TO", "rfutil --version"})
    EXPECT_NE(r.out.find(u), std::string::npos) << u;
  EXPECT_EQ(r.err, "");
  auto v = rfutil({"--version"}, dir.path());
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "rfutil (rodazir) " RODAZIR_VERSION "\n");
}

TEST(Failures, NameTheFile) {
  testcommon::TempDir dir;
  auto r = rfutil({"stat", "missing.dat"}, dir.path());
  EXPECT_EQ(r.status, 1);
  // A failure at run time is its one message: no usage line, which is for
  // command lines that do not fit.
  EXPECT_EQ(r.err, "rfutil stat: missing.dat: cannot open: file not found (status 12)\n");
  auto s = rfutil({"load", "missing.seq", "missing.dat"}, dir.path());
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("missing.seq: cannot read"), std::string::npos) << s.err;
  EXPECT_EQ(s.err.find("usage"), std::string::npos) << s.err;
  dir.write("data.des", desc40);
  ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
  auto k = rfutil({"save", "data.dat", "out.seq", "N", "2"}, dir.path());
  EXPECT_EQ(k.status, 1);
  EXPECT_NE(k.err.find("data.dat: has no key 2"), std::string::npos) << k.err;
  EXPECT_EQ(k.err.find("usage"), std::string::npos) << k.err;
  auto c = rfutil({"clone", "data.dat", "data.dat"}, dir.path());
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("data.dat: cannot create"), std::string::npos) << c.err;
}

}  // namespace
