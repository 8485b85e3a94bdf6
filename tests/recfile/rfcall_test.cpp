// The engine call: position block, key length, key number byte, status.
#include <gtest/gtest.h>

#include <algorithm>

#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "tests/recfile/fakeengine.h"
#include "recmgr/codes.h"

namespace {

class RfCall : public ::testing::Test {
 protected:
  void SetUp() override { fake::install(); }
  void TearDown() override {
    rfcur = nullptr;
    fake::uninstall();
  }
};

struct KeyNumCase {
  int16_t given;
  int passed;
};

class KeyNumber : public RfCall, public ::testing::WithParamInterface<KeyNumCase> {};

// The low byte is read as signed: 0xFF arrives as -1, and 0x102 loses its high byte and arrives as
// 2.
TEST_P(KeyNumber, OnlyTheLowByteAsASignedByte) {
  RecFile f = {};
  rfcur = &f;
  char key[255] = "K";
  rfcall(recmgr::opgetfirst, nullptr, key, GetParam().given, 0);
  ASSERT_EQ(fake::engine().calls.size(), 1u);
  EXPECT_EQ(fake::engine().calls[0].keynum, GetParam().passed);
}

// Named by index, because a minus sign is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Byte, KeyNumber,
                         ::testing::Values(KeyNumCase{0, 0}, KeyNumCase{2, 2}, KeyNumCase{-1, -1},
                                           KeyNumCase{-2, -2}, KeyNumCase{0xFF, -1},
                                           KeyNumCase{0x102, 2}, KeyNumCase{127, 127}),
                         [](const auto& info) { return "given_" + std::to_string(info.index); });

TEST_F(RfCall, PassesTheCurrentBlockAndKeyLength255) {
  RecFile f = {}, g = {};
  rfcur = &f;
  char data[10], key[255] = {};
  rfcall(recmgr::opgetequal, data, key, 1, 10);
  rfcur = &g;
  rfcall(recmgr::opgetnext, data, key, 1, 10);
  const auto& c = fake::engine().calls;
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].pos, f.pos);
  EXPECT_EQ(c[1].pos, g.pos);
  EXPECT_EQ(c[0].keylen, 255);
  EXPECT_EQ(c[0].datalen, 10);
}

TEST_F(RfCall, StatusIsReturnedAndKept) {
  RecFile f = {};
  rfcur = &f;
  fake::engine().forced[recmgr::opgetprev] = recmgr::steof;
  EXPECT_EQ(rfcall(recmgr::opgetprev, nullptr, nullptr, 0, 0), recmgr::steof);
  EXPECT_EQ(rfstatus, recmgr::steof);
  // A success after the end-of-file status shows that rfstatus is overwritten by each of these
  // calls, not kept from the last failure.
  fake::engine().forced[recmgr::opgetprev] = recmgr::stok;
  EXPECT_EQ(rfcall(recmgr::opgetprev, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(rfstatus, 0);
}

TEST_F(RfCall, WithoutCurrentFileAZeroBlockIsPassed) {
  rfcur = nullptr;
  fake::engine().forced[recmgr::opupdate] = recmgr::stnotopen;
  EXPECT_EQ(rfcall(recmgr::opupdate, nullptr, nullptr, 0, 0), recmgr::stnotopen);
  // The block is read after rfcall has returned, so it has to outlive the call.
  const uint8_t* pos = fake::engine().calls.at(0).pos;
  ASSERT_NE(pos, nullptr);
  EXPECT_TRUE(std::all_of(pos, pos + rfposlen, [](uint8_t b) { return b == 0; }));
}

// Counts up before returning, so the answer is nonzero, meaning present, from the first call on.
int presencecalls = 0;
// Present, counting how often it is asked.
int countedpresent() { return ++presencecalls; }

TEST_F(RfCall, PresenceIsTestedOncePerRun) {
  presencecalls = 0;
  // Earlier tests may already have made the presence test, so setting a new function must cause it
  // to be made again.
  rfpresentset(countedpresent);
  RecFile f = {};
  rfcur = &f;
  for (int i = 0; i < 5; ++i) rfcall(recmgr::opclose, nullptr, nullptr, 0, 0);
  EXPECT_EQ(presencecalls, 1);
  EXPECT_EQ(fake::engine().count(1), 5);
}

}  // namespace
