// Description files through create: every element, each key type at its
// length limits and one past them, each y/n element both ways and bad values.
// An accepted description is checked against the whole stat output, file
// lines included, and describe must give a description that create reads
// back into the same stat output; a refused one names the element and
// creates nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/tempdir.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// The file-level lines stat prints for a new (empty) file.
struct FileLines {
  // The defaults describe what stat shows for a file made with record=16, key=1 and page=512, so a
  // case names just the fields that differ. Designated initializers must follow the order of
  // declaration: a field moved or inserted here can stop the cases below from compiling.
  int page = 512;
  // The yes/no fields hold the printed word itself, not a bool, because statof pastes them into
  // the text. This one is "Yes" in the cases that give allocation=, whether 10 or 65535 pages are
  // asked for.
  const char* prealloc = "No";
  // "Yes" is expected in the case with data=n; data=y and a description without the element both
  // give "No".
  const char* keyonly = "No";
  // The number from record=. It stays the same for variable-length records: every_file_flag_on has
  // variable=y with record=16 and still expects 16.
  int reclen = 16;
  const char* compression = "No";
  const char* variable = "No";
  // Follows dupkey=, so dupkey=3 is expected back as 3, and dupkey=0 reads the same as leaving the
  // element out.
  int dupkeys = 0;
  const char* balanced = "No";
  // Keys and segments are counted apart. In segmented_keys the first key has three segments and
  // the second has one, so keys is 2 and segments is 4. A file of data only needs both set to 0,
  // since the defaults are 1.
  int keys = 1;
  int segments = 1;
};

// The legend that ends the stat output. Its leading newline makes the blank line after the key
// table, whose last row already ends in a newline. It is compared character by character with the
// rest, so a change of wording in the tool must be made here too.
const char* const notes =
    "\n* Null Values: the null byte of a null key in hexadecimal; -- for a key without one.\n"
    "Flags: M modifiable, D duplicates, R repeating duplicates, I case insensitive,\n"
    "< descending, A null key (any segment), L null key (all segments).\n";

// The whole stat output of new.dat: file lines, then the key table given.
std::string statof(const FileLines& f, const std::string& table) {
  auto n = [](int v) { return std::to_string(v); };
  // The first piece is made a std::string because two string literals cannot be joined with +. The
  // version, Extended, Total Records and System Data are fixed text here, so all accepted cases
  // expect the same values for them; a case that needs another value needs a new field in
  // FileLines. The file name is fixed as well, which is why the test has to create new.dat and no
  // other name.
  return std::string("File Statistics for new.dat\nFile Version = 6.00\n") +
         "Page Size = " + n(f.page) + "\nPage Preallocation = " + f.prealloc +
         "\nKey Only = " + f.keyonly + "\nExtended = No\nTotal Records = 0\nRecord Length = " +
         n(f.reclen) + "\nRecord Compression = " + f.compression + "\nVariable Records = " +
         f.variable + "\nAvailable Linked Duplicate Keys = " + n(f.dupkeys) +
         "\nBalanced Key = " + f.balanced + "\nSystem Data = No\nTotal Number of Keys = " +
         n(f.keys) + "\nTotal Number of Segments = " + n(f.segments) + "\n\n" + table + notes;
}

// The Type column is as wide as the longest type name in the table, plus one space, so the heading
// depends on the keys. This is the narrowest form, five characters and a space, and serves files
// without keys, where the heading is the whole table.
const std::string head5 = "Key  Segment Position Length  Type  Flags Null Values*  Unique Values ACS\n";
// For tables whose longest type name has six letters, such as String: "Type" is followed by three
// spaces, which makes seven characters.
const std::string head6 = "Key  Segment Position Length  Type   Flags Null Values*  Unique Values ACS\n";
// For seven letters, such as Integer, LString or ZString. Cases with longer names write their
// heading out: Unsigned Binary has 15 characters, so "Type" is followed by 12 spaces there.
const std::string head7 = "Key  Segment Position Length  Type    Flags Null Values*  Unique Values ACS\n";

// A segment line of a description: elements before alternate= (descending=)
// in more, after it (null keys) in after.
std::string seg(int pos, int len, const std::string& type, const std::string& more = "",
                const char* dm = "duplicates=n modifiable=n", const std::string& after = "") {
  // The elements are written in a fixed order, and more and after bring their own leading space
  // only when they are not empty. For example, seg(1, 4, "string") gives "position=1 length=4
  // duplicates=n modifiable=n type=string alternate=n segment=n". The line ends the key and names
  // no alternate sequence, so cases with segment=y or alternate=y spell their lines out. dm
  // replaces duplicates= and modifiable= together, so a caller that changes one must repeat the
  // other.
  return "position=" + std::to_string(pos) + " length=" + std::to_string(len) + " " + dm +
         " type=" + type + (more.empty() ? "" : " " + more) + " alternate=n" +
         (after.empty() ? "" : " " + after) + " segment=n\n";
}
// A string segment of two bytes with null-key elements.
std::string nullseg(int pos, const std::string& after) {
  // The null-key elements go in the last argument so that they land after alternate=n. That means
  // the default dm has to be repeated here, as arguments cannot be skipped. nullseg(3, "manual=y
  // value=1") ends in "alternate=n manual=y value=1 segment=n".
  return seg(pos, 2, "string", "", "duplicates=n modifiable=n", after);
}

// The plain key for cases that are about the file line: bytes 1 to 4, which fit the usual 16-byte
// record. The refusals use it too, through filehead, so an error in this line would make them fail
// for the wrong reason.
const std::string str16 = seg(1, 4, "string");
// The row stat prints for str16; change the two together. The columns before the type are 5, 8, 9
// and 8 characters wide, padded on the right. The seven spaces after String are one separator, an
// empty five-character Flags column and another separator. The row fits under head6 only.
const std::string strrow = "0    1       1        4       String       --            0             0\n";

// One description that create must accept, with the output expected from stat. The label becomes
// part of the test's name, so it must be unique and use only letters, digits and underscores. The
// file lines and the key table are separate because many cases share a table but differ in the
// file lines.
struct Accepted {
  const char* what;
  std::string desc;
  FileLines file;
  std::string table;
};

// 119 one-byte keys, and their table.
std::string keys119() {
  // 119 is the largest key count that create accepts; the key_120 refusal below checks one more.
  // The record is 119 bytes long so that the one-byte keys fill it exactly, and key= must agree
  // with the number of segment lines added by the loop.
  std::string d = "record=119 variable=n key=119 page=4096\n";
  // Positions count from 1, so k = 0 gives position 1 and k = 118 gives position 119, the last
  // byte of the record.
  for (int k = 0; k < 119; ++k) d += seg(k + 1, 1, "string");
  return d;
}
// Builds the rows for keys119 by the same loop, so a change to the count, type or positions there
// must be repeated here.
std::string table119() {
  std::string t = head6;
  for (int k = 0; k < 119; ++k) {
    // Keys are numbered from 0 and positions from 1, so the two numbers can differ in width: the
    // row for k = 9 has key "9" and position "10".
    std::string key = std::to_string(k), pos = std::to_string(k + 1);
    // Pads the key to 5 characters and the position to 9, as in the fixed rows. Key 9 gets four
    // spaces and its position 10 gets seven; key 118 gets two and its position 119 gets six. The
    // subtraction is unsigned, so a number wider than its column would ask for a huge string;
    // three digits at most stay well inside.
    t += key + std::string(5 - key.size(), ' ') + "1       " + pos + std::string(9 - pos.size(), ' ') +
         "1       String       --            0             0\n";
  }
  return t;
}

class DescTable : public ::testing::TestWithParam<Accepted> {};

TEST_P(DescTable, StatShowsTheWholeLayoutAndDescribeGivesItBack) {
  const Accepted& c = GetParam();
  testcommon::TempDir dir;
  std::string acs = "\xAC" "UPPER   ";
  for (int b = 0; b < 256; ++b) acs += static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
  dir.write("upper.alt", acs);
  dir.write("new.des", c.desc);
  auto r = rfutil({"create", "new.dat", "new.des"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  auto s = rfutil({"stat", "new.dat"}, dir.path());
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, statof(c.file, c.table));
  // describe -> create -> the same stat lines.
  auto d = rfutil({"describe", "new.dat", "again.des"}, dir.path());
  ASSERT_EQ(d.status, 0) << d.err;
  // The number of preallocated pages is read back from the file.
  size_t at = c.desc.find("allocation=");
  if (at != std::string::npos) {
    std::string word = c.desc.substr(at, c.desc.find_first_of(" \n", at) - at);
    EXPECT_NE(dir.read("again.des").find(word + " "), std::string::npos) << word << "\n" << dir.read("again.des");
  }
  auto again = rfutil({"create", "again.dat", "again.des"}, dir.path());
  ASSERT_EQ(again.status, 0) << again.err << dir.read("again.des");
  auto t = rfutil({"stat", "again.dat"}, dir.path());
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(t.out.substr(t.out.find('\n')), s.out.substr(s.out.find('\n'))) << dir.read("again.des");
}

// Key positions are packed so that lengths can be checked together: in integer_1_2_4_8 the keys
// take bytes 1, 2-3, 4-7 and 8-15 of a 16-byte record. The largest fixed record is the page less 8
// bytes, hence 504 on 512 and 4088 on 4096. Types are also given shortened or in capitals, such as
// "uns" and "INTEGER", and stat must still print the full name. In null_spellings, manual=y gives
// flag A like nullkey=anyseg, and null=y gives L like allsegs.
INSTANTIATE_TEST_SUITE_P(
    Create, DescTable,
    ::testing::Values(
        Accepted{"smallest_data_only", "record=4 variable=n key=0 page=512\n",
                 {.reclen = 4, .keys = 0, .segments = 0}, head5},
        Accepted{"page_minus_8_on_512", "record=504 variable=n key=0 page=512\n",
                 {.reclen = 504, .keys = 0, .segments = 0}, head5},
        Accepted{"largest_record", "record=4088 variable=n key=0 page=4096\n",
                 {.page = 4096, .reclen = 4088, .keys = 0, .segments = 0}, head5},
        Accepted{"every_file_flag_on",
                 "record=16 variable=y dupkey=3 truncate=y compress=y key=1 page=1024 allocation=10 "
                 "replace=n data=n fthreshold=20 vats=y balance=y\n" + str16,
                 {.page = 1024, .prealloc = "Yes", .keyonly = "Yes", .compression = "Yes",
                  .variable = "Yes", .dupkeys = 3, .balanced = "Yes"},
                 head6 + strrow},
        Accepted{"every_file_flag_off",
                 "record=16 variable=no dupkey=0 truncate=n compress=n key=1 page=1536 "
                 "replace=yes data=y fthreshold=5 vats=n balance=n\n" + str16,
                 {.page = 1536}, head6 + strrow},
        Accepted{"largest_allocation", "record=16 variable=n key=1 page=512 allocation=65535\n" + str16,
                 {.prealloc = "Yes"}, head6 + strrow},
        Accepted{"string_1_and_255",
                 "record=256 variable=n key=2 page=1024\n" + seg(1, 1, "string") + seg(2, 255, "str"),
                 {.page = 1024, .reclen = 256, .keys = 2, .segments = 2},
                 head6 +
                     "0    1       1        1       String       --            0             0\n"
                     "1    1       2        255     String       --            0             0\n"},
        Accepted{"integer_1_2_4_8",
                 "record=16 variable=n key=4 page=512\n" + seg(1, 1, "integer") + seg(2, 2, "int") +
                     seg(4, 4, "INTEGER") + seg(8, 8, "inte"),
                 {.keys = 4, .segments = 4},
                 head7 +
                     "0    1       1        1       Integer       --            0             0\n"
                     "1    1       2        2       Integer       --            0             0\n"
                     "2    1       4        4       Integer       --            0             0\n"
                     "3    1       8        8       Integer       --            0             0\n"},
        Accepted{"unsigned_binary_1_2_4_8",
                 "record=16 variable=n key=4 page=512\n" + seg(1, 1, "unsigned binary") +
                     seg(2, 2, "uns") + seg(4, 4, "unsigned binary") + seg(8, 8, "Unsigned Binary"),
                 {.keys = 4, .segments = 4},
                 "Key  Segment Position Length  Type            Flags Null Values*  Unique Values ACS\n"
                 "0    1       1        1       Unsigned Binary       --            0             0\n"
                 "1    1       2        2       Unsigned Binary       --            0             0\n"
                 "2    1       4        4       Unsigned Binary       --            0             0\n"
                 "3    1       8        8       Unsigned Binary       --            0             0\n"},
        Accepted{"unsigned_binary_3_6_16",
                 "record=32 variable=n key=3 page=512\n" + seg(1, 3, "unsigned binary") + seg(4, 6, "uns") +
                     seg(10, 16, "unsigned binary"),
                 {.reclen = 32, .keys = 3, .segments = 3},
                 "Key  Segment Position Length  Type            Flags Null Values*  Unique Values ACS\n"
                 "0    1       1        3       Unsigned Binary       --            0             0\n"
                 "1    1       4        6       Unsigned Binary       --            0             0\n"
                 "2    1       10       16      Unsigned Binary       --            0             0\n"},
        Accepted{"float_to_numeric",
                 "record=64 variable=n key=8 page=1024\n" + seg(1, 4, "float") + seg(5, 8, "bfloat") +
                     seg(13, 4, "date") + seg(17, 4, "time") + seg(21, 5, "decimal") + seg(26, 8, "money") +
                     seg(34, 2, "logical") + seg(36, 10, "numeric"),
                 {.page = 1024, .reclen = 64, .keys = 8, .segments = 8},
                 "Key  Segment Position Length  Type    Flags Null Values*  Unique Values ACS\n"
                 "0    1       1        4       Float         --            0             0\n"
                 "1    1       5        8       BFloat        --            0             0\n"
                 "2    1       13       4       Date          --            0             0\n"
                 "3    1       17       4       Time          --            0             0\n"
                 "4    1       21       5       Decimal       --            0             0\n"
                 "5    1       26       8       Money         --            0             0\n"
                 "6    1       34       2       Logical       --            0             0\n"
                 "7    1       36       10      Numeric       --            0             0\n"},
        Accepted{"lstring_zstring_2_and_255",
                 "record=600 variable=n key=4 page=1024\n" + seg(1, 2, "lstring") + seg(3, 255, "lst") +
                     seg(258, 2, "zstring") + seg(260, 255, "zst"),
                 {.page = 1024, .reclen = 600, .keys = 4, .segments = 4},
                 head7 +
                     "0    1       1        2       LString       --            0             0\n"
                     "1    1       3        255     LString       --            0             0\n"
                     "2    1       258      2       ZString       --            0             0\n"
                     "3    1       260      255     ZString       --            0             0\n"},
        Accepted{"autoincrement_2_4_8",
                 "record=16 variable=n key=3 page=512\n" + seg(1, 2, "autoincrement") + seg(3, 4, "aut") +
                     seg(7, 8, "autoinc"),
                 {.keys = 3, .segments = 3},
                 "Key  Segment Position Length  Type          Flags Null Values*  Unique Values ACS\n"
                 "0    1       1        2       AutoIncrement       --            0             0\n"
                 "1    1       3        4       AutoIncrement       --            0             0\n"
                 "2    1       7        8       AutoIncrement       --            0             0\n"},
        Accepted{"every_segment_flag_on",
                 "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=y modifiable=y "
                 "type=string descending=y alternate=n caseinsensitive=y repeatdup=y nullkey=anyseg "
                 "value=fF segment=n\n",
                 {},
                 "Key  Segment Position Length  Type   Flags  Null Values*  Unique Values ACS\n"
                 "0    1       1        4       String MDRI<A FF            0             0\n"},
        Accepted{"every_segment_flag_off",
                 "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                 "type=string descending=n alternate=n caseinsensitive=n repeatdup=n nullkey=no "
                 "segment=n\n",
                 {}, head6 + strrow},
        Accepted{"null_spellings",
                 "record=16 variable=n key=4 page=512\n" +
                     nullseg(1, "nullkey=allsegs value=0") + nullseg(3, "manual=y value=1") +
                     nullseg(5, "null=y value=20") + nullseg(7, "manual=n null=n nullkey=n"),
                 {.keys = 4, .segments = 4},
                 head6 +
                     "0    1       1        2       String L     00            0             0\n"
                     "1    1       3        2       String A     01            0             0\n"
                     "2    1       5        2       String L     20            0             0\n"
                     "3    1       7        2       String       --            0             0\n"},
        Accepted{"segmented_keys",
                 "record=16 variable=n key=2 page=512\n"
                 "position=1 length=4 duplicates=y modifiable=n type=uns alternate=n segment=y\n"
                 "position=5 length=4 duplicates=y modifiable=n type=zstring descending=y alternate=n segment=y\n"
                 "position=9 length=2 duplicates=y modifiable=n type=int alternate=n segment=n\n" +
                     seg(11, 2, "string"),
                 {.keys = 2, .segments = 4},
                 "Key  Segment Position Length  Type            Flags Null Values*  Unique Values ACS\n"
                 "0    1       1        4       Unsigned Binary D     --            0             0\n"
                 "0    2       5        4       ZString         D<    --            0             0\n"
                 "0    3       9        2       Integer         D     --            0             0\n"
                 "1    1       11       2       String                --            0             0\n"},
        Accepted{"alternate_sequence",
                 "record=16 variable=n key=1 page=512\nposition=1 length=8 duplicates=y modifiable=n "
                 "type=string alternate=y caseinsensitive=y segment=n\nname=upper.alt\n",
                 {}, head6 + "0    1       1        8       String D     --            0             0 UPPER\n"},
        Accepted{"upper_case_comment_ctrlz",
                 "/* board users */\r\nRECORD=64 VARIABLE=N KEY=1 PAGE=1024\r\n"
                 "POSITION=25 LENGTH=4 DUPLICATES=Y MODIFIABLE=Y TYPE=INTEGER ALTERNATE=N "
                 "NULL=Y VALUE=0 SEGMENT=N\r\n\x1a",
                 {.page = 1024, .reclen = 64},
                 head7 + "0    1       25       4       Integer MDL   00            0             0\n"},
        Accepted{"most_keys", keys119(), {.page = 4096, .reclen = 119, .keys = 119, .segments = 119},
                 table119()}),
    [](const auto& info) { return std::string(info.param.what); });

// A description with one segment of the given type and length at position 1.
std::string onekey(const std::string& type, int len, const std::string& more = "",
                   const char* dm = "duplicates=n modifiable=n") {
  // The record is fixed at 16 bytes, so this suits short keys only. string_256 writes its own file
  // line with a 300-byte record, which leaves the length limit, not the end of the record, as the
  // reason for the refusal.
  return "record=16 variable=n key=1 page=512\n" + seg(1, len, type, more, dm);
}

// A description whose file line is head, with one string key.
std::string filehead(const std::string& head) { return head + "\n" + str16; }

INSTANTIATE_TEST_SUITE_P(
    Elements, DescRefusal,
    ::testing::Values(
        DescCase{"record_3", "record=3 variable=n key=0 page=512\n", "record=3: must be a number from 4 to 4088"},
        DescCase{"record_4089", "record=4089 variable=n key=0 page=4096\n", "record=4089: must be a number from 4 to 4088"},
        DescCase{"record_page_minus_7", "record=505 variable=n key=0 page=512\n",
                "record=505 does not fit a page of 512 bytes (at most 504)"},
        DescCase{"variable_bad", "record=16 variable=maybe key=0 page=512\n", "variable=maybe: must be y or n"},
        DescCase{"dupkey_120", filehead("record=16 variable=n dupkey=120 key=1 page=512"),
                "dupkey=120: must be a number from 0 to 119"},
        DescCase{"dupkey_bad", filehead("record=16 variable=n dupkey=x key=1 page=512"), "dupkey=x: must be a number"},
        DescCase{"truncate_fixed", filehead("record=16 variable=n truncate=y key=1 page=512"),
                "truncate=y: blank truncation needs variable-length records"},
        DescCase{"truncate_bad", filehead("record=16 variable=y truncate=2 key=1 page=512"), "truncate=2: must be y or n"},
        DescCase{"compress_bad", filehead("record=16 variable=n compress=x key=1 page=512"), "compress=x: must be y or n"},
        DescCase{"key_120", "record=16 variable=n key=120 page=4096\n", "key=120: must be a number from 0 to 119"},
        DescCase{"page_4608", "record=16 variable=n key=0 page=4608\n", "page=4608: must be a multiple of 512 from 512 to 4096"},
        DescCase{"page_1000", "record=16 variable=n key=0 page=1000\n", "page=1000: must be a multiple of 512 from 512 to 4096"},
        DescCase{"page_500", "record=16 variable=n key=0 page=500\n", "page=500: must be a multiple of 512 from 512 to 4096"},
        DescCase{"page_0x200", "record=16 variable=n key=0 page=0x200\n", "page=0x200: must be a multiple of 512 from 512 to 4096"},
        DescCase{"allocation_0", filehead("record=16 variable=n key=1 page=512 allocation=0"),
                "allocation=0: must be a number from 1 to 65535"},
        DescCase{"allocation_65536", filehead("record=16 variable=n key=1 page=512 allocation=65536"),
                "allocation=65536: must be a number from 1 to 65535"},
        DescCase{"allocation_bad", filehead("record=16 variable=n key=1 page=512 allocation=ten"),
                "allocation=ten: must be a number"},
        DescCase{"replace_bad", filehead("record=16 variable=n key=1 page=512 replace=maybe"), "replace=maybe: must be y or n"},
        DescCase{"data_bad", filehead("record=16 variable=n key=1 page=512 data=2"), "data=2: must be y or n"},
        DescCase{"fthreshold_15", filehead("record=16 variable=y key=1 page=512 fthreshold=15"),
                "fthreshold=15: must be 5, 10, 20 or 30"},
        DescCase{"balance_bad", filehead("record=16 variable=n key=1 page=512 balance=x"), "balance=x: must be y or n"},
        DescCase{"string_0", onekey("string", 0), "length=0: must be a number from 1 to 255"},
        DescCase{"string_256", "record=300 variable=n key=1 page=1024\n" + seg(1, 256, "string"),
                "length=256: must be a number from 1 to 255"},
        DescCase{"integer_3", onekey("integer", 3), "length=3 is not allowed for type integer"},
        DescCase{"integer_16", "record=32 variable=n key=1 page=512\n" + seg(1, 16, "integer"),
                "length=16 is not allowed for type integer"},
        DescCase{"lstring_1", onekey("lstring", 1), "length=1 is not allowed for type lstring"},
        DescCase{"zstring_1", onekey("zstring", 1), "length=1 is not allowed for type zstring"},
        DescCase{"autoincrement_1", onekey("autoincrement", 1), "length=1 is not allowed for type autoincrement"},
        DescCase{"autoincrement_3", onekey("autoincrement", 3), "length=3 is not allowed for type autoincrement"},
        DescCase{"float_2", onekey("float", 2), "length=2 is not allowed for type float"},
        DescCase{"float_16", "record=32 variable=n key=1 page=512\n" + seg(1, 16, "flo"),
                "length=16 is not allowed for type float"},
        DescCase{"bfloat_6", onekey("bfloat", 6), "length=6 is not allowed for type bfloat"},
        DescCase{"date_5", onekey("date", 5), "length=5 is not allowed for type date"},
        DescCase{"time_3", onekey("time", 3), "length=3 is not allowed for type time"},
        DescCase{"logical_3", onekey("logical", 3), "length=3 is not allowed for type logical"},
        DescCase{"not_a_type", onekey("note", 4), "type=note: not a key type"},
        DescCase{"ambiguous_type", onekey("st", 4), "type=st: not a key type"},
        DescCase{"duplicates_bad", onekey("string", 4, "", "duplicates=2 modifiable=n"), "duplicates=2: must be y or n"},
        DescCase{"modifiable_bad", onekey("string", 4, "", "duplicates=n modifiable=x"), "modifiable=x: must be y or n"},
        DescCase{"descending_bad", onekey("string", 4, "descending=x"), "descending=x: must be y or n"},
        DescCase{"caseinsensitive_bad",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                "type=string alternate=n caseinsensitive=q segment=n\n",
                "caseinsensitive=q: must be y or n"},
        DescCase{"repeatdup_bad",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=y modifiable=n "
                "type=string alternate=n repeatdup=q segment=n\n",
                "repeatdup=q: must be y or n"},
        DescCase{"nullkey_bad",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                "type=string alternate=n nullkey=some value=0 segment=n\n",
                "nullkey=some: must be allsegs, anyseg or n"},
        DescCase{"null_value_bad",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                "type=string alternate=n nullkey=allsegs value=GG segment=n\n",
                "value=GG: must be one or two hexadecimal digits"},
        DescCase{"null_value_long",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                "type=string alternate=n nullkey=anyseg value=100 segment=n\n",
                "value=100: must be one or two hexadecimal digits"},
        DescCase{"alternate_without_name",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                "type=string alternate=y segment=n\n",
                "alternate=y needs name="},
        DescCase{"acs_a_folder",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                "type=string alternate=y segment=n\nname=/\n",
                "/: cannot read the collating sequence file"},
        DescCase{"acs_without_end",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                "type=string alternate=y segment=n\nname=/dev/zero\n",
                "/dev/zero: not a collating sequence file"},
        DescCase{"segment_bad",
                "record=16 variable=n key=1 page=512\nposition=1 length=4 duplicates=n modifiable=n "
                "type=string alternate=n segment=2\n",
                "segment=2: must be y or n"},
        DescCase{"position_0", "record=16 variable=n key=1 page=512\n" + seg(0, 4, "string"),
                "position=0: must be a number from 1 to 4088"},
        DescCase{"past_the_record", "record=16 variable=n key=1 page=512\n" + seg(13, 5, "string"),
                "the segment at position 13 ends beyond the record"},
        DescCase{"key_over_255",
                "record=300 variable=n key=1 page=1024\n"
                "position=1 length=200 duplicates=n modifiable=n type=string alternate=n segment=y\n" +
                    seg(201, 56, "string"),
                "the key is longer than 255 bytes"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
