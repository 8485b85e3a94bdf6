// Retrieval operations: found, not found, cut records, stepping through equal
// keys, positions, and the uniform fatal report.
#include <cstring>
#include <functional>
#include <map>

#include "recfile/rfcall.h"
#include "tests/recfile/childrun.h"
#include "tests/recfile/recfixture.h"

namespace {

using Retrieve = RecFixture;

// A miss returns 0 and leaves the engine's 4 in rfstatus for the caller. With a null buffer the
// record found goes to recbuf.
TEST_F(Retrieve, GetEqualOfAnAbsentKeyIsNotFound) {
  records({fixrecord("ADAMS", "1"), fixrecord("SMITH", "2")});
  EXPECT_EQ(rfobtain(nullptr, fixkey("JONES").data(), 0, 5, 0), 0);
  EXPECT_EQ(rfstatus, 4);
  EXPECT_EQ(rfobtain(nullptr, fixkey("SMITH").data(), 0, 5, 0), 1);
  EXPECT_EQ(std::string(f->recbuf, fixreclen), fixrecord("SMITH", "2"));
  EXPECT_EQ(last().op, 5);
  EXPECT_EQ(last().datalen, fixreclen);
  // The noted key stops at its first zero, so the zero fill up to 26 bytes does not show.
  EXPECT_EQ(last().key, "SMITH");
}

TEST_F(Retrieve, KeyIsCopiedAtItsOwnLengthFromAnExactSizeBuffer) {
  records({fixrecord("SMITH", "2")});
  std::vector<char> key = fixkey("SMITH");  // exactly 26 bytes: more would be read past its end
  char buf[fixreclen];
  EXPECT_EQ(rfobtain(buf, key.data(), 0, 5, 0), 1);
  // All 26 bytes are compared, so the zero fill has to arrive as well as the name.
  EXPECT_EQ(std::memcmp(f->keybuf, key.data(), fixkeylen), 0);
  EXPECT_EQ(std::string(buf, fixreclen), fixrecord("SMITH", "2"));
}

// A key number of -1 stands for the descriptor's keyno, and a null key for whatever keybuf still
// holds, here SMITH from the first call.
TEST_F(Retrieve, NullKeyAndNegativeKeyNumberReuseTheLast) {
  records({fixrecord("ADAMS", "1"), fixrecord("SMITH", "2")});
  f->keyno = 0;
  ASSERT_EQ(rfobtain(nullptr, fixkey("SMITH").data(), -1, 5, 0), 1);
  EXPECT_EQ(last().keynum, 0);
  ASSERT_EQ(rfobtain(nullptr, nullptr, -1, 5, 200), 1);
  EXPECT_EQ(last().op, 205);  // code and lock bias issued as one
  EXPECT_EQ(last().key, "SMITH");
  EXPECT_EQ(last().keynum, 0);
}

// Code 62 is the key-only form of Get First, 12 + 50. It moves the position and fills keybuf
// without delivering a record, so a null data pointer goes to the engine while the length stays at
// 40.
TEST_F(Retrieve, QueryPositionsWithoutDataAndQuerynpStepsToTheEnd) {
  records({fixrecord("ADAMS", "1"), fixrecord("BAKER", "2"), fixrecord("SMITH", "3")});
  f->keyno = 0;
  ASSERT_EQ(rfquery(nullptr, 0, 62), 1);
  EXPECT_FALSE(last().hasdata);
  EXPECT_EQ(last().datalen, fixreclen);
  EXPECT_EQ(std::string(f->keybuf), "ADAMS");
  ASSERT_EQ(rfquerynp(56), 1);
  // rfquerynp is given the key-only code 56 but issues 56 - 50 = 6, so the step also reads the
  // record, into recbuf.
  EXPECT_EQ(last().op, 6);
  EXPECT_EQ(std::string(f->recbuf, fixreclen), fixrecord("BAKER", "2"));
  ASSERT_EQ(rfquerynp(56), 1);
  EXPECT_EQ(std::string(f->recbuf, fixreclen), fixrecord("SMITH", "3"));
  // SMITH is the last record, so this step runs off the end, and status 9 becomes the answer 0.
  EXPECT_EQ(rfquerynp(56), 0);
  EXPECT_EQ(rfstatus, 9);
  EXPECT_EQ(fake::engine().count(15), 0);  // key lengths were read at open time only
}

// The record has 50 bytes and the buffer 40, so the engine fills the buffer and answers 22. The
// layer counts that as found, sets rfstatus to 0 and puts a zero in the last byte, which leaves 39
// bytes of the record.
TEST_F(Retrieve, ALongerRecordIsCutAndAccepted) {
  records({fixrecord("LONG", "tail", 50)});
  char buf[fixreclen];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(rfobtain(buf, fixkey("LONG").data(), 0, 5, 0), 1);
  EXPECT_EQ(rfstatus, 0);
  EXPECT_EQ(buf[fixreclen - 1], 0);
  EXPECT_EQ(std::string(buf, fixreclen - 1), fixrecord("LONG", "tail").substr(0, fixreclen - 1));
  // The same cut applies when the record goes to recbuf.
  EXPECT_EQ(rfobtain(nullptr, nullptr, 0, 12, 0), 1);
  EXPECT_EQ(f->recbuf[fixreclen - 1], 0);
}

// rfobtainnp steps first and compares keys afterwards, so an answer of 0 can mean a different key
// or the end of the file.
TEST_F(Retrieve, ObtainnpStopsWhereTheKeyChanges) {
  records({fixrecord("SMITH", "a"), fixrecord("SMITH", "b"), fixrecord("SMYTH", "c")});
  char buf[fixreclen];
  ASSERT_EQ(rfobtain(buf, fixkey("SMITH").data(), 0, 5, 0), 1);
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 1);
  EXPECT_EQ(std::string(buf, fixreclen), fixrecord("SMITH", "b"));
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 0);
  // The step has already been made: the buffer holds the first record of the next key although the
  // answer was 0.
  EXPECT_EQ(std::string(buf, fixreclen), fixrecord("SMYTH", "c"));
  // recbuf serves as the place for the old key during the step, so a record kept there does not
  // survive rfobtainnp.
  EXPECT_EQ(std::string(f->recbuf), "SMITH");  // the key before the step
  EXPECT_EQ(std::string(f->keybuf), "SMYTH");
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 0);  // end of file
  EXPECT_EQ(rfstatus, 9);
}

// Capitals sort before small letters, so SMITH precedes both Smith records. With flag 0 the two
// spellings count as the same key; with flag 1 they differ.
TEST_F(Retrieve, ObtainnpExactFlagDecidesOnCase) {
  records({fixrecord("SMITH", "a"), fixrecord("Smith", "b"), fixrecord("Smith", "c")});
  char buf[fixreclen];
  ASSERT_EQ(rfobtain(buf, fixkey("SMITH").data(), 0, 5, 0), 1);
  EXPECT_EQ(rfobtainnp(buf, 0, 6, 0), 1);  // Smith after SMITH, case ignored
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 1);  // Smith after Smith
  // Goes back to the first record, since the two steps above ended on the third.
  ASSERT_EQ(rfobtain(buf, fixkey("SMITH").data(), 0, 5, 0), 1);
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 0);  // Smith after SMITH, exact
  EXPECT_EQ(std::string(buf, fixreclen), fixrecord("Smith", "b"));
}

// X and x would match when case is ignored, so the answer 0 has to come from the first bytes.
TEST_F(Retrieve, ObtainnpFoldsOnlyTheLatinLetters) {
  // 0x80 and 0x87 are the upper and lower C cedilla: never folded.
  records({fixrecord("\x80X", "a"), fixrecord("\x87x", "b")});
  char buf[fixreclen];
  ASSERT_EQ(rfobtain(buf, fixkey("\x80X").data(), 0, 5, 0), 1);
  EXPECT_EQ(rfobtainnp(buf, 0, 6, 0), 0);
}

TEST_F(Retrieve, PositionAndGetDirectReturnToARecord) {
  records({fixrecord("ADAMS", "1"), fixrecord("BAKER", "2"), fixrecord("SMITH", "3")});
  ASSERT_EQ(rfobtain(nullptr, fixkey("BAKER").data(), 0, 5, 0), 1);
  int32_t p = rfabsolute();
  EXPECT_EQ(last().op, 22);
  EXPECT_EQ(last().datalen, 4);
  // Moves to ADAMS, so that finding BAKER below proves that the position was used.
  ASSERT_EQ(rfobtain(nullptr, nullptr, 0, 12, 0), 1);
  char buf[fixreclen];
  // The position travels to the engine in the data buffer, which the record then overwrites. The
  // length passed must therefore be that of a record and not 4.
  rfgetabs(buf, p, 0, 0);
  EXPECT_EQ(last().op, 23);
  EXPECT_EQ(last().datalen, fixreclen);
  EXPECT_EQ(std::string(buf, fixreclen), fixrecord("BAKER", "2"));
  EXPECT_EQ(std::string(f->keybuf), "BAKER");
  EXPECT_EQ(f->keyno, 0);
}

// One operation of the layer and what its statuses mean.
struct StatusCase {
  const char* what;
  int op;       // full code the engine sees
  int status;   // forced answer
  int result;   // expected result when it returns
  const char* fatal;  // expected message when it ends the program, else null
};

// Runs the operation of a case; returns its result (rfgetabs and rfabsolute: 1).
int runop(const char* what) {
  // Static, so that the lambdas can use it without capturing it.
  static char buf[fixreclen];
  static const std::map<std::string, std::function<int()>> ops = {
      {"query", [] { return rfquery(nullptr, 0, 62); }},
      {"querynp", [] { return rfquerynp(56); }},
      {"obtain", [] { return rfobtain(buf, nullptr, 0, 5, 0); }},
      {"obtainnp", [] { return rfobtainnp(buf, 1, 6, 0); }},
      {"absolute", [] { return rfabsolute(), 1; }},
      {"getabs", [] { return rfgetabs(buf, 0, 0, 0), 1; }},
  };
  return ops.at(what)();
}

class Statuses : public RecFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Statuses, SortedIntoFoundNotFoundOrFatal) {
  const StatusCase& c = GetParam();
  records({fixrecord("SMITH", "a")});
  f->keyno = 0;
  fake::engine().forced[c.op] = c.status;
  if (!c.fatal) {
    EXPECT_EQ(runop(c.what), c.result);
    EXPECT_EQ(last().op, c.op);
    return;
  }
  // The child gets its own copy of the operation name.
  std::string what = c.what;
  ChildResult r = runchild(dir.path(), [what] { runop(what.c_str()); });
  EXPECT_EQ(r.code, 90);
  EXPECT_NE(r.log.find(c.fatal), std::string::npos) << r.log;
}

// Statuses 4 and 9 mean not found and 22 means found, while 84 and 85 are fatal here and not
// repeated as 85 is at Open. rfobtainnp reports its errors under OBTAIN, the same word as
// rfobtain.
INSTANTIATE_TEST_SUITE_P(
    Table, Statuses,
    ::testing::Values(
        StatusCase{"query", 62, 0, 1, nullptr}, StatusCase{"query", 62, 4, 0, nullptr},
        StatusCase{"query", 62, 9, 0, nullptr},
        StatusCase{"query", 62, 84, 0, "BTRIEVE QUERY ERROR 84 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"querynp", 6, 4, 0, nullptr}, StatusCase{"querynp", 6, 22, 1, nullptr},
        StatusCase{"querynp", 6, 7, 0, "BTRIEVE QUERY-NP ERROR 7 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"obtain", 5, 84, 0, "BTRIEVE OBTAIN ERROR 84 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"obtain", 5, 85, 0, "BTRIEVE OBTAIN ERROR 85 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"obtain", 5, 9, 0, nullptr}, StatusCase{"obtain", 5, 22, 1, nullptr},
        StatusCase{"obtain", 5, 3, 0, "BTRIEVE OBTAIN ERROR 3 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"obtainnp", 6, 85, 0, "BTRIEVE OBTAIN ERROR 85 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"obtainnp", 6, 2, 0, "BTRIEVE OBTAIN ERROR 2 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"absolute", 22, 8, 0, "BTRIEVE ABSOLUTE ERROR 8 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"getabs", 23, 22, 1, nullptr},
        StatusCase{"getabs", 23, 3, 0, "BTRIEVE GET-ABSOLUTE ERROR 3 ON FILE \"qorpnqs2.dat\""},
        StatusCase{"getabs", 23, 43, 0, "BTRIEVE GET-ABSOLUTE ERROR 43 ON FILE \"qorpnqs2.dat\""}),
    [](const auto& info) {
      // The status is part of the name because an operation has several rows, and test names must
      // differ.
      return std::string(info.param.what) + "_" + std::to_string(info.param.status);
    });

TEST_F(Retrieve, ErrorReportShowsInTheBoxLogAndExitCode) {
  // Changed after the Open, so the message must take the name from the descriptor when the error
  // is reported.
  f->name[0] = 'Q';  // the name of the current file as it stands
  ChildResult r = runchild(dir.path(), [] {
    // rferror is given only the operation's word and takes the number from rfstatus.
    rfstatus = 3;
    rferror("OBTAIN");
  });
  EXPECT_EQ(r.code, 90);
  EXPECT_NE(r.log.find(" BTRIEVE OBTAIN ERROR 3 ON FILE \"Qorpnqs2.dat\""), std::string::npos) << r.log;
}

}  // namespace
