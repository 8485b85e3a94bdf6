// The further operations: the code each issues and the statuses each accepts.
#include <cstring>
#include <functional>
#include <map>

#include "recfile/rfcall.h"
#include "tests/recfile/childrun.h"
#include "tests/recfile/recfixture.h"

namespace {

struct FurtherCase {
  const char* what;
  int op;             // full code the engine sees
  int keynum;         // key number it sees
  int status;         // forced answer
  int result;         // expected result when it returns (void operations: 1)
  const char* fatal;  // expected message when it ends the program, else null
};

char buf[fixreclen];

// Runs one further operation; void operations answer 1.
int runfurther(const std::string& what) {
  // Built once, on the first call. The comma expressions turn void operations into the result 1,
  // so that every row can be compared with an int.
  static const std::map<std::string, std::function<int()>> ops = {
      {"get", [] { return rfget(buf, nullptr, 0, 5, 100), 1; }},
      {"step", [] { return rfstep(buf, 24, 200); }},
      {"update", [] { return rfupdate(buf, 30), 1; }},
      {"updateok", [] { return rfupdateok(buf); }},
      {"insert", [] { return rfinsert(buf, 30), 1; }},
      {"insertok", [] { return rfinsertok(nullptr); }},
      {"delete", [] { return rfdelete(), 1; }},
      {"begin", [] { return rfbegin(1000), 1; }},
      {"end", [] { return rfend(), 1; }},
      {"abort", [] { return rfabort(), 1; }},
      {"unlock", [] { return rfunlock(1234, -1), 1; }},
      {"stat", [] { return rfstat(buf, sizeof buf), 1; }},
  };
  // A misspelt name in a row throws here instead of passing unnoticed.
  return ops.at(what)();
}

class Further : public RecFixture, public ::testing::WithParamInterface<FurtherCase> {};

TEST_P(Further, IssuesItsCodeAndAcceptsItsStatuses) {
  const FurtherCase& c = GetParam();
  // A key number other than 0 tells the operations apart: update and delete must pass on this 3,
  // while get passes 0 and unlock -1.
  f->keyno = 3;
  fake::engine().forced[c.op] = c.status;
  if (!c.fatal) {
    EXPECT_EQ(runfurther(c.what), c.result);
    ASSERT_FALSE(fake::engine().calls.empty());
    EXPECT_EQ(last().op, c.op);
    EXPECT_EQ(last().keynum, c.keynum);
    return;
  }
  std::string what = c.what;
  ChildResult r = runchild(dir.path(), [what] { runfurther(what); });
  EXPECT_EQ(r.code, 90);
  EXPECT_NE(r.log.find(c.fatal), std::string::npos) << r.log;
}

// Status 22, a cut record, counts as success for get and step. Status 5 ends the program in update
// and insert but is answered with 0 by updateok and insertok.
INSTANTIATE_TEST_SUITE_P(
    Table, Further,
    ::testing::Values(
        FurtherCase{"get", 105, 0, 0, 1, nullptr}, FurtherCase{"get", 105, 0, 22, 1, nullptr},
        FurtherCase{"get", 105, 0, 4, 0, "BTRIEVE GET ERROR 4 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"step", 224, 0, 0, 1, nullptr}, FurtherCase{"step", 224, 0, 9, 0, nullptr},
        FurtherCase{"step", 224, 0, 84, 0, "BTRIEVE STEP ERROR 84 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"step", 224, 0, 85, 0, "BTRIEVE STEP ERROR 85 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"step", 224, 0, 22, 1, nullptr},
        FurtherCase{"step", 224, 0, 2, 0, "BTRIEVE STEP ERROR 2 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"update", 3, 3, 0, 1, nullptr},
        FurtherCase{"update", 3, 3, 5, 0, "BTRIEVE UPDATE ERROR 5 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"updateok", 3, 3, 5, 0, nullptr}, FurtherCase{"updateok", 3, 3, 0, 1, nullptr},
        FurtherCase{"updateok", 3, 3, 10, 0, "BTRIEVE UPDATE ERROR 10 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"insert", 2, 0, 0, 1, nullptr},
        FurtherCase{"insert", 2, 0, 5, 0, "BTRIEVE INSERT ERROR 5 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"insertok", 2, 0, 5, 0, nullptr}, FurtherCase{"insertok", 2, 0, 0, 1, nullptr},
        FurtherCase{"delete", 4, 3, 0, 1, nullptr},
        FurtherCase{"delete", 4, 3, 8, 0, "BTRIEVE DELETE ERROR 8 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"begin", 1019, 0, 0, 1, nullptr},
        FurtherCase{"begin", 1019, 0, 37, 0, "BTRIEVE BEGIN-XACTION ERROR 37 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"end", 20, 0, 39, 0, "BTRIEVE END-XACTION ERROR 39 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"abort", 21, 0, 39, 0, "BTRIEVE ABORT-XACTION ERROR 39 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"unlock", 27, -1, 0, 1, nullptr},
        FurtherCase{"unlock", 27, -1, 81, 0, "BTRIEVE UNLOCK ERROR 81 ON FILE \"qorpnqs2.dat\""},
        FurtherCase{"stat", 15, 0, 0, 1, nullptr},
        FurtherCase{"stat", 15, 0, 22, 0, "BTRIEVE STAT ERROR 22 ON FILE \"qorpnqs2.dat\""}),
    [](const auto& info) {
      // Name and status together must be unique in the table, since GoogleTest refuses duplicate
      // test names.
      return std::string(info.param.what) + "_" + std::to_string(info.param.status);
    });

// A null buffer stands for recbuf, so the engine must still see a data pointer. insertok takes no
// length and sends the whole record of 40 bytes, and unlock sends its position as four bytes.
TEST_F(RecFixture, FurtherOperationsUseRecbufAndTheirLengths) {
  rfinsert(nullptr, 30);
  EXPECT_EQ(last().datalen, 30);
  EXPECT_TRUE(last().hasdata);
  rfinsertok(nullptr);
  EXPECT_EQ(last().datalen, fixreclen);
  rfupdate(nullptr, 12);
  EXPECT_EQ(last().datalen, 12);
  rfunlock(0x01020304, -1);
  EXPECT_EQ(last().datalen, 4);
}

}  // namespace
