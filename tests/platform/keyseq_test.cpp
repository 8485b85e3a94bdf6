// Escape sequences of navigation keys as terminals send them.
#include "platform/keyseq.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace platform;

struct SeqCase {
  const char* afteresc;
  int key;
  int used;
};

// Every sequence a terminal sends for a key the PC keyboard has, with the
// key's BIOS value (scan code * 256, or the character code for Enter).
TEST(DecodeSeq, EverySequenceGivesItsPcKey) {
  constexpr SeqCase cases[] = {
      // CSI final: cursor keys, Home, End, keypad 5, Shift+Tab, F1-F4.
      {"[A", 0x4800, 2}, {"[B", 0x5000, 2}, {"[C", 0x4D00, 2}, {"[D", 0x4B00, 2},
      {"[H", 0x4700, 2}, {"[F", 0x4F00, 2}, {"[E", 0x4C00, 2}, {"[Z", 0x0F00, 2},
      {"[P", 0x3B00, 2}, {"[Q", 0x3C00, 2}, {"[R", 0x3D00, 2}, {"[S", 0x3E00, 2},
      // CSI n ~: the editing keypad in its VT and rxvt forms, F1-F12.
      {"[1~", 0x4700, 3}, {"[2~", 0x5200, 3}, {"[3~", 0x5300, 3}, {"[4~", 0x4F00, 3},
      {"[5~", 0x4900, 3}, {"[6~", 0x5100, 3}, {"[7~", 0x4700, 3}, {"[8~", 0x4F00, 3},
      {"[11~", 0x3B00, 4}, {"[12~", 0x3C00, 4}, {"[13~", 0x3D00, 4}, {"[14~", 0x3E00, 4},
      {"[15~", 0x3F00, 4}, {"[17~", 0x4000, 4}, {"[18~", 0x4100, 4}, {"[19~", 0x4200, 4},
      {"[20~", 0x4300, 4}, {"[21~", 0x4400, 4}, {"[23~", 0x8500, 4}, {"[24~", 0x8600, 4},
      // Modifier parameters are ignored.
      {"[1;5A", 0x4800, 5}, {"[3;2~", 0x5300, 5}, {"[15;5~", 0x3F00, 6}, {"[1;2P", 0x3B00, 5},
      // SS3 final: cursor keys, Home, End, keypad 5, F1-F4, keypad Enter.
      {"OA", 0x4800, 2}, {"OB", 0x5000, 2}, {"OC", 0x4D00, 2}, {"OD", 0x4B00, 2},
      {"OH", 0x4700, 2}, {"OF", 0x4F00, 2}, {"OE", 0x4C00, 2}, {"OP", 0x3B00, 2},
      {"OQ", 0x3C00, 2}, {"OR", 0x3D00, 2}, {"OS", 0x3E00, 2}, {"OM", 13, 2},
      // SS3 application keypad: 0-9 and the decimal point as their navigation keys.
      {"Op", 0x5200, 2}, {"Oq", 0x4F00, 2}, {"Or", 0x5000, 2}, {"Os", 0x5100, 2},
      {"Ot", 0x4B00, 2}, {"Ou", 0x4C00, 2}, {"Ov", 0x4D00, 2}, {"Ow", 0x4700, 2},
      {"Ox", 0x4800, 2}, {"Oy", 0x4900, 2}, {"On", 0x5300, 2},
      // What follows a complete sequence is not part of it.
      {"[Ax", 0x4800, 2}, {"[6~\x1b", 0x5100, 3},
  };
  for (const auto& c : cases) {
    int used = -1;
    auto* s = reinterpret_cast<const unsigned char*>(c.afteresc);
    EXPECT_EQ(decodeseq(s, static_cast<int>(strlen(c.afteresc)), &used), c.key) << c.afteresc;
    EXPECT_EQ(used, c.used) << c.afteresc;
  }
}

// Complete sequences of keys the PC keyboard lacks are dropped whole.
TEST(DecodeSeq, SequencesWithoutAPcKeyAreDropped) {
  constexpr SeqCase cases[] = {
      {"[9~", seqignore, 3},  {"[10~", seqignore, 4}, {"[16~", seqignore, 4}, {"[22~", seqignore, 4},
      {"[25~", seqignore, 4}, {"[0~", seqignore, 3},  {"[G", seqignore, 2},   {"OZ", seqignore, 2},
      {"Oo", seqignore, 2},   {"[200~", seqignore, 5},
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

}  // namespace
