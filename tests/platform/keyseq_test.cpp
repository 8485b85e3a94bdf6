// Escape sequences of navigation keys as terminals send them.
#include "platform/keyseq.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/display.h"
#include "platform/pckeys.h"

namespace {

using namespace platform;

struct SeqCase {
  const char* afteresc;
  int key;
  int used;
};

TEST(DecodeSeq, MapsTheCommonSequencesToPcKeys) {
  constexpr SeqCase cases[] = {
      {"[A", pckey::up, 2},      {"[B", pckey::down, 2},     {"[C", pckey::right, 2},
      {"[D", pckey::left, 2},    {"OA", pckey::up, 2},       {"OD", pckey::left, 2},
      {"[H", pckey::home, 2},    {"[F", pckey::end, 2},      {"OH", pckey::home, 2},
      {"OF", pckey::end, 2},     {"[1~", pckey::home, 3},    {"[2~", pckey::ins, 3},
      {"[3~", pckey::del, 3},    {"[4~", pckey::end, 3},     {"[5~", pckey::pgup, 3},
      {"[6~", pckey::pgdn, 3},   {"[7~", pckey::home, 3},    {"[8~", pckey::end, 3},
      {"[Z", pckey::shifttab, 2}, {"[1;5A", pckey::up, 5},   {"[3;2~", pckey::del, 5},
      {"Ow", pckey::home, 2},    {"Oy", pckey::pgup, 2},     {"Oq", pckey::end, 2},
      {"Os", pckey::pgdn, 2},    {"OP", pckey::f1, 2},       {"[15~", pckey::f5, 4},
      {"[Ax", pckey::up, 2},
  };
  for (const auto& c : cases) {
    int used = -1;
    auto* s = reinterpret_cast<const unsigned char*>(c.afteresc);
    EXPECT_EQ(decodeseq(s, static_cast<int>(strlen(c.afteresc)), &used), c.key) << c.afteresc;
    EXPECT_EQ(used, c.used) << c.afteresc;
  }
}

TEST(DecodeSeq, AsksForMoreWhileASequenceIsOpen) {
  for (const char* open : {"", "[", "[1", "[1;", "O", "[12"}) {
    int used = 0;
    EXPECT_EQ(decodeseq(reinterpret_cast<const unsigned char*>(open), static_cast<int>(strlen(open)), &used),
              seqmore)
        << open;
  }
}

TEST(DecodeSeq, LoneEscapeAndUnknownSequences) {
  int used = 0;
  EXPECT_EQ(decodeseq(reinterpret_cast<const unsigned char*>("x"), 1, &used), seqnone);
  EXPECT_EQ(decodeseq(reinterpret_cast<const unsigned char*>("\x1b"), 1, &used), seqnone);
  EXPECT_EQ(decodeseq(reinterpret_cast<const unsigned char*>("[99~z"), 5, &used), seqignore);
  EXPECT_EQ(used, 4);
  EXPECT_EQ(decodeseq(reinterpret_cast<const unsigned char*>("[?1;2c"), 6, &used), seqignore);
  EXPECT_EQ(used, 6);
}

TEST(CursorShape, ScanLinePairsGiveTheThreeShapes) {
  struct Case {
    int start, end, shape;
  };
  constexpr Case cases[] = {{0x20, 0, 0}, {0x20, 7, 0}, {6, 7, 1}, {11, 12, 1}, {4, 7, 2}, {6, 12, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(shapeofscanlines(c.start, c.end), c.shape) << c.start << "," << c.end;
}

}  // namespace
