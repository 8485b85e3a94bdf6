// Record conversion between packed and unpacked forms, as a table of cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "recfile/convert.h"
#include "tests/common/tempdir.h"
#include "tests/recfile/childrun.h"

namespace {

using Bytes = std::string;

// Ends every definition here. A table carries no length, so type 0 marks where its rows stop, and
// a new definition needs this row last.
const CvtDef endrow{0, 0, 0, 0, nullptr};

// Definitions used by the cases.
const CvtDef oneword[] = {{2, 0, 1, 0, nullptr}, endrow};
// The width 26 counts the terminating zero of the unpacked form. The padded form has no terminator
// and takes 25 bytes, so converting this row changes the record length by one.
const CvtDef name26[] = {{1, cvttext, 26, 0, nullptr}, endrow};
// Same width without cvttext: the padded mode then has no effect and all 26 bytes are copied as
// they are.
const CvtDef rawname26[] = {{1, 0, 26, 0, nullptr}, endrow};
// A 2-byte word at offset 0, a 4-byte value at offset 4 (gap of 2), an
// 8-byte value at offset 8.
const CvtDef mixed[] = {{2, 0, 1, 0, nullptr}, {3, 0, 1, 4, nullptr}, {5, 0, 1, 8, nullptr}, endrow};
// A word, then all remaining words.
const CvtDef restwords[] = {{8, 0, 1, 0, nullptr}, {9, 0, 0, 2, nullptr}, endrow};
// A pair (word, byte) repeated until the source is used up, at offset 2 after a word.
const CvtDef pair[] = {{2, 0, 1, 0, nullptr}, {6, 0, 1, 2, nullptr}, endrow};
// Offsets inside pair count from the start of each element. With 8 source bytes the word takes 2
// and two elements take 3 each, so the second element lands at 2 + 3 = 5.
const CvtDef pairs[] = {{2, 0, 1, 0, nullptr}, {cvtsub, 0, 0, 2, pair}, endrow};
// Two fixed pairs; one.
const CvtDef twopairs[] = {{cvtsub, 0, 2, 0, pair}, endrow};
// A fixed count stops even if source bytes remain: of six bytes only the first three are
// converted, and the result is 3.
const CvtDef onepair[] = {{cvtsub, 0, 1, 0, pair}, endrow};
// A word then a 4-byte value: needs 6 packed bytes.
const CvtDef wordlong[] = {{2, 0, 1, 0, nullptr}, {4, 0, 1, 2, nullptr}, endrow};
// A type without a handler.
const CvtDef unknown[] = {{11, 0, 1, 0, nullptr}, endrow};

// SMITH in the padded (25) and terminated (26) forms, and padded again.
Bytes smithpadded() { return Bytes("  SMITH") + Bytes(18, ' '); }      // 25 bytes
// The field is compared over its whole width, so the bytes after the name must all be zero, not
// just the first.
Bytes smithzero() { return Bytes("SMITH") + Bytes(21, '\0'); }         // 26 bytes
// Leading blanks are lost on the way to the terminated form, so packing again gives the name at
// the left with 20 blanks, not the two in front that smithpadded() has.
Bytes smithback() { return Bytes("SMITH") + Bytes(20, ' '); }          // 25 bytes

// One conversion, run by both tests below. The length passed is src.size(), so the source must
// hold exactly the bytes meant.
struct CvtCase {
  const char* what;
  const CvtDef* def;
  uint16_t from, to;
  Bytes src;
  uint16_t result;   // expected result (0: failure)
  Bytes out;         // expected first result bytes of the target
  // Half-open range of target offsets, for gaps between rows. In a separate buffer the gap keeps
  // its 0x55 fill, which is what out holds there; in place its content is not fixed.
  int gapfrom = 0, gapto = 0;  // bytes the conversion leaves as they were
};

// Bytes are swapped when O is set on one side only: P to U | O swaps, P | O to U | O does not. U
// is zero, so unpacked is simply the absence of P.
constexpr uint16_t P = cvtpacked, U = 0, O = cvtorder, T = cvtpadded;

class Convert : public ::testing::TestWithParam<CvtCase> {};

// The 0x55 fill makes bytes the conversion skips visible. After a failure only the zero result is
// checked, not the target.
TEST_P(Convert, IntoAnotherBuffer) {
  const CvtCase& c = GetParam();
  Bytes target(64, '\x55');
  uint16_t r = cvtData(c.src.data(), target.data(), static_cast<uint16_t>(c.src.size()), c.def,
                       c.from, c.to, 0);
  EXPECT_EQ(r, c.result);
  if (c.result) {
    EXPECT_EQ(target.substr(0, c.result), c.out);
  }
}

// Data length and buffer size are passed separately, because the converted form can be longer than
// the source, as when 25 padded bytes become 26. The 0x55 tail is part of the snapshot compared
// after a failure.
TEST_P(Convert, InPlace) {
  const CvtCase& c = GetParam();
  Bytes buf = c.src;
  buf.resize(64, '\x55');
  Bytes before = buf;
  uint16_t r = cvtDataIP(buf.data(), static_cast<uint16_t>(c.src.size()), 64, c.def, c.from, c.to, 0);
  EXPECT_EQ(r, c.result);
  Bytes out = c.out;
  // Copying the gap from the actual buffer makes those bytes compare equal whatever they are.
  // Cases without a gap have 0 and 0, and the loop does nothing.
  for (int i = c.gapfrom; i < c.gapto; ++i) out[i] = buf[i];  // the scratch buffer's bytes
  if (c.result) {
    EXPECT_EQ(buf.substr(0, c.result), out);
  } else {
    EXPECT_EQ(buf, before);  // a failed conversion leaves the buffer alone
  }  // a failed conversion leaves the buffer alone
}

// Each what becomes part of a test name, so it must be unique and use only letters, digits and
// underscores. Sources containing a zero byte need an explicit length, as in padded_stops_at_zero.
// Results follow the offsets: mixed packs 2 + 4 + 8 = 14 bytes, but unpacked it ends at 8 + 8 =
// 16. With seven bytes, restwords converts three words and leaves the odd byte out, giving 6.
INSTANTIATE_TEST_SUITE_P(
    Table, Convert,
    ::testing::Values(
        CvtCase{"packed_to_packed_copies", oneword, P, P, "\x01\x02\x03", 3, "\x01\x02\x03"},
        CvtCase{"unpacked_to_unpacked_copies", name26, T, U, smithpadded(), 25, smithpadded()},
        CvtCase{"swap_p2u", oneword, P, U | O, "\x01\x02", 2, "\x02\x01"},
        CvtCase{"swap_u2p", oneword, U | O, P, "\x01\x02", 2, "\x02\x01"},
        CvtCase{"noswap_p2u", oneword, P | O, U | O, "\x01\x02", 2, "\x01\x02"},
        CvtCase{"padded_to_terminated", name26, P | T, U, smithpadded(), 26, smithzero()},
        CvtCase{"terminated_to_padded", name26, U, P | T, smithzero(), 25, smithback()},
        CvtCase{"unterminated_of_its_full_width_to_padded", name26, U, P | T, Bytes(26, 'W'), 25, Bytes(25, 'W')},
        CvtCase{"terminated_at_its_last_byte_to_padded", name26, U, P | T, Bytes(25, 'W') + Bytes(1, '\0'), 25,
                Bytes(25, 'W')},
        CvtCase{"padded_full_to_terminated", name26, P | T, U, Bytes(25, 'W'), 26, Bytes(25, 'W') + Bytes(1, '\0')},
        CvtCase{"all_blank_padded", name26, P | T, U, Bytes(25, ' '), 26, Bytes(26, '\0')},
        CvtCase{"white_space_kinds", name26, P | T, U, Bytes("\t\r\nAB C\v\f") + Bytes(17, ' '), 26,
                Bytes("AB C") + Bytes(22, '\0')},
        CvtCase{"padded_stops_at_zero", name26, P | T, U, Bytes("AB\0CD", 5) + Bytes(20, ' '), 26,
                Bytes("AB") + Bytes(24, '\0')},
        CvtCase{"no_text_attribute_copies", rawname26, P | T, U, smithzero(), 26, smithzero()},
        CvtCase{"no_text_mode_copies", name26, P, U, smithzero(), 26, smithzero()},
        CvtCase{"mixed_with_gap", mixed, P, U | O, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e"),
                16, Bytes("\x02\x01\x55\x55\x06\x05\x04\x03\x0e\x0d\x0c\x0b\x0a\x09\x08\x07"), 2, 4},
        CvtCase{"mixed_packs_back", mixed, U | O, P,
                Bytes("\x02\x01\x55\x55\x06\x05\x04\x03\x0e\x0d\x0c\x0b\x0a\x09\x08\x07"), 14,
                Bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e")},
        CvtCase{"count_zero_takes_the_rest", restwords, P, U | O, Bytes("\x01\x02\x03\x04\x05\x06\x07"), 6,
                Bytes("\x02\x01\x04\x03\x06\x05")},
        CvtCase{"substructure_repeats", pairs, P, U | O, Bytes("\x01\x02" "\x03\x04\x05" "\x06\x07\x08"), 8,
                Bytes("\x02\x01" "\x04\x03\x05" "\x07\x06\x08")},
        CvtCase{"fixed_substructures", twopairs, P, U, Bytes("\x01\x02\x03\x04\x05\x06"), 6,
                Bytes("\x01\x02\x03\x04\x05\x06")},
        CvtCase{"fixed_substructures_leave_the_rest", twopairs, P, U, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09"),
                6, Bytes("\x01\x02\x03\x04\x05\x06")},
        CvtCase{"one_fixed_substructure", onepair, P, U | O, Bytes("\x01\x02\x03\x04\x05\x06"), 3,
                Bytes("\x02\x01\x03")},
        CvtCase{"fixed_substructures_pack_back", twopairs, U | O, P, Bytes("\x02\x01\x03\x05\x04\x06\x07\x08\x09"),
                6, Bytes("\x01\x02\x03\x04\x05\x06")},
        CvtCase{"open_substructure_with_nothing_left", pairs, P, U | O, Bytes("\x01\x02"), 2, Bytes("\x02\x01")},
        CvtCase{"source_too_short", wordlong, P, U, Bytes("\x01\x02\x03"), 0, ""},
        CvtCase{"exhausted_before_fixed_row", wordlong, P, U, Bytes("\x01\x02"), 0, ""},
        CvtCase{"fixed_substructures_short", twopairs, P, U, Bytes("\x01\x02\x03\x04"), 0, ""},
        CvtCase{"unpacked_shorter_than_offset", mixed, U, P, Bytes("\x01\x02\x03\x04\x05\x06"), 0, ""},
        CvtCase{"type_without_handler", unknown, P, U, Bytes("\x01\x02"), 0, ""}),
    [](const auto& info) { return std::string(info.param.what); });

// The workers return the target length and report the source bytes consumed through the last
// argument. The extra "xyz" shows that the count stops at the field's 25 bytes, not at the end of
// the source.
TEST(ConvertWorkers, ReportTheBytesUsed) {
  Bytes target(64, 0);
  uint16_t used = 0;
  Bytes src = smithpadded() + "xyz";
  EXPECT_EQ(cvtp2u(src.data(), target.data(), static_cast<int16_t>(src.size()), name26, cvtpad2z, 0, &used), 26);
  EXPECT_EQ(used, 25);
  Bytes z = smithzero();
  EXPECT_EQ(cvtu2p(z.data(), target.data(), 26, name26, cvtz2pad, 0, &used), 25);
  EXPECT_EQ(used, 26);
  EXPECT_EQ(target.substr(0, 25), smithback());
  // A negative length gives 0, and the pointer for the bytes used may be null here.
  EXPECT_EQ(cvtp2u(src.data(), target.data(), -1, name26, cvtpad2z, 0, nullptr), 0);
}

TEST(ConvertWorkers, TypeTable) {
  // Indexed by type number; entry 0 only fills the place, since the loop starts at 1.
  const uint16_t sizes[10] = {0, 1, 2, 4, 4, 8, 1, 8, 2, 2};
  for (int t = 1; t < 10; ++t) {
    EXPECT_NE(cvttypes[t].handler, nullptr) << t;
    EXPECT_EQ(cvttypes[t].size, sizes[t]) << t;
  }
  // The failure case type_without_handler relies on type 11 having no handler.
  for (int t = 10; t < cvttypecount; ++t) EXPECT_EQ(cvttypes[t].handler, nullptr) << t;
  EXPECT_EQ(cvttypes[0].handler, nullptr);
}

// The result is the full converted length, not the bytes stored: 26 is returned while 25 are
// written and the last zero is dropped. A result above the buffer size therefore tells a caller
// that data was cut.
TEST(ConvertWorkers, InPlaceResultLargerThanTheBufferIsCutToIt) {
  Bytes buf = smithpadded();  // 25 bytes of data in a 25-byte buffer: 26 after conversion
  EXPECT_EQ(cvtDataIP(buf.data(), 25, 25, name26, cvtpacked | cvtpadded, 0, 0), 26);
  EXPECT_EQ(buf, smithzero().substr(0, 25));
}

// The two source bytes fit their buffer; it is the unpacked form, 32766 + 2 = 32768 bytes long,
// that is refused, with the buffer left unchanged.
TEST(ConvertWorkers, InPlaceFormBeyondTheScratchBufferFails) {
  const CvtDef far[] = {{2, 0, 1, 32766, nullptr}, endrow};  // ends at 32768
  Bytes buf("\x01\x02");
  EXPECT_EQ(cvtDataIP(buf.data(), 2, 2, far, cvtpacked, 0, 0), 0);
  EXPECT_EQ(buf, "\x01\x02");
}

// The result is 16 bits wide and 0 means failure. One byte of offset makes the length 1 + 0xFFFF =
// 0x10000, which cannot be returned. The target has room for that many bytes.
TEST(ConvertWorkers, ResultsUpTo0xFFFFBytesAndNoMore) {
  const CvtDef rest[] = {{1, 0, 0, 0, nullptr}, endrow};     // every byte, copied
  const CvtDef restat1[] = {{1, 0, 0, 1, nullptr}, endrow};  // the same one byte further on
  Bytes src(0xFFFF, 'x'), dst(0x10000, '\0');
  EXPECT_EQ(cvtData(src.data(), dst.data(), 0xFFFF, rest, cvtpacked, 0, 0), 0xFFFF);
  EXPECT_EQ(cvtData(src.data(), dst.data(), 0xFFFF, restat1, cvtpacked, 0, 0), 0);
}

TEST(ConvertWorkers, OpenEndedSubstructureThatTakesNothingEnds) {
  // An element of words at offset 4: once a single byte is left it takes
  // nothing, and must not be repeated for ever.
  static const CvtDef words[] = {{9, 0, 0, 4, nullptr}, endrow};
  // Both levels have count zero, so neither the element nor its repetition has a fixed end; only
  // the source running out can stop them.
  static const CvtDef open[] = {{cvtsub, 0, 0, 0, words}, endrow};
  testcommon::TempDir dir;
  // The exclusive or turns each form into the other, so both workers are covered.
  for (uint16_t from : {cvtpacked, uint16_t(0)}) {
    ChildResult r = runchild(dir.path(), [from] {
      alarm(5);
      char src[3] = {1, 2, 3}, dst[64];
      cvtData(src, dst, 3, open, from, from ^ cvtpacked, 0);
    });
    // Only the return from the call is checked, not its result. If it never returned, the alarm
    // would kill the child and the code would be 128 + SIGALRM instead of 0.
    EXPECT_EQ(r.code, 0) << (from ? "packed to unpacked" : "unpacked to packed");
  }
}

struct RefusalCase {
  const char* what;
  bool inplace;
  uint16_t from, to;
  const char* message;
  const CvtDef* def;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// A refusal exits the process, so the call runs in a child. Should the conversion return instead,
// runchild ends the child with 0 and the check for 90 fails.
TEST_P(Refusal, EndsTheProgram) {
  const RefusalCase& c = GetParam();
  testcommon::TempDir dir;
  ChildResult r = runchild(dir.path(), [&c] {
    char src[8] = {1, 2, 3, 4, 5, 6, 7, 8}, dst[64];
    if (c.inplace) cvtDataIP(src, 8, 8, c.def, c.from, c.to, 0);
    else cvtData(src, dst, 8, c.def, c.from, c.to, 0);
  });
  EXPECT_EQ(r.code, 90);
  EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
}

// The fixed count of 1 makes the conversion enter the substructure, whose definition is null.
const CvtDef nullsub[] = {{cvtsub, 0, 1, 0, nullptr}, endrow};

// The first four cases keep the form but set O on one side only, which is refused rather than
// copied. The null substructure is tried once in each direction.
INSTANTIATE_TEST_SUITE_P(
    Fatal, Refusal,
    ::testing::Values(
        RefusalCase{"data_packed", false, P, P | O, "cvtData: can't byteswap packed to packed!", oneword},
        RefusalCase{"data_unpacked", false, U | O, U, "cvtData: can't byteswap unpacked to unpacked!", oneword},
        RefusalCase{"ip_packed", true, P | O, P, "cvtDataIP: can't byteswap packed to packed!", oneword},
        RefusalCase{"ip_unpacked", true, U, U | O, "cvtDataIP: can't byteswap unpacked to unpacked!", oneword},
        RefusalCase{"p2u_null_sub", false, P, U, "cvtp2u: NULL substructure definition", nullsub},
        RefusalCase{"u2p_null_sub", true, U, P, "cvtu2p: NULL substructure definition", nullsub}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
