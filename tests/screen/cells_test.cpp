// Video state: monochrome mapping of attributes and images, block copies,
// clearing, the reference count and the colour choice from the options.
#include <cstring>

#include "screen/state.h"
#include "tests/common/cwdguard.h"
#include "tests/common/tempdir.h"
#include "tests/screen/screen_fixture.h"

using namespace screentest;

namespace {

struct AttrCase {
  uint8_t in, mono;
};

// Attributes on a monochrome display, and unchanged on a colour one.
class MonoAttr : public Screen, public ::testing::WithParamInterface<AttrCase> {};

// The colour half passes the same byte through untouched, so each table row checks both settings
// of scrcolor.
TEST_P(MonoAttr, MapsForMonochromeAndKeepsForColour) {
  AttrCase c = GetParam();
  scrcolor = 0;
  EXPECT_EQ(monoattr(c.in), c.mono);
  scrcolor = 1;
  EXPECT_EQ(monoattr(c.in), c.in);
}

// In these rows background 7 gives 0x70 and drops blink and intensity: 0xFF becomes 0x70. With
// another background, the background is dropped, bit 7 is kept, and bit 3 of the foreground picks
// 0x0F over 0x07. So 0xCE (blink, background 4, foreground 0xE) becomes 0x8F.
INSTANTIATE_TEST_SUITE_P(Table, MonoAttr,
                         ::testing::Values(AttrCase{0x1F, 0x0F}, AttrCase{0x4E, 0x0F},
                                           AttrCase{0x07, 0x07}, AttrCase{0x00, 0x07},
                                           AttrCase{0x7E, 0x70}, AttrCase{0xF0, 0x70},
                                           AttrCase{0xCE, 0x8F}, AttrCase{0x8F, 0x8F},
                                           AttrCase{0x3B, 0x0F}, AttrCase{0xFF, 0x70}));

// One cell as character and attribute, then the pair expected on a monochrome display.
struct CellCase {
  uint8_t c, a, monoc, monoa;
};

class MonoImage : public Screen, public ::testing::WithParamInterface<CellCase> {};

TEST_P(MonoImage, ConvertsEveryCellInPlace) {
  CellCase k = GetParam();
  // The static image outlives each parameter's run, so the loop must refill all 2000 cells before
  // anything is checked.
  static ScreenImage img;
  for (int i = 0; i < 2000; ++i) {
    img[2 * i] = k.c;
    img[2 * i + 1] = k.a;
  }
  // The colour pass has to come first: the monochrome pass overwrites the image, and k.c and k.a
  // would then be gone. Both calls must return the pointer they were given.
  scrcolor = 1;
  EXPECT_EQ(monoimage(img), img);
  EXPECT_EQ(img[3998], k.c);
  EXPECT_EQ(img[3999], k.a);
  scrcolor = 0;
  EXPECT_EQ(monoimage(img), img);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(img[2 * i], k.monoc) << "cell " << i;
    ASSERT_EQ(img[2 * i + 1], k.monoa) << "cell " << i;
  }
}

// A half block (0xDC, 0xDF) with foreground 0 turns into a blank, as in 0xDC/0x30. Foreground 8 is
// not 0, so 0xDC/0xF8 keeps its character, and so does the full block 0xDB.
INSTANTIATE_TEST_SUITE_P(Table, MonoImage,
                         ::testing::Values(CellCase{0xDF, 0x1B, 0xDF, 0x0F},
                                           CellCase{0xDC, 0x30, ' ', 0x07},
                                           CellCase{0xDF, 0x70, ' ', 0x70},
                                           CellCase{' ', 0x70, ' ', 0x70},
                                           CellCase{0xDB, 0x30, 0xDB, 0x07},
                                           CellCase{0xDC, 0xF8, 0xDC, 0x70}));

TEST_F(Screen, SaveThenRestoreGivesTheScreenBackByteForByte) {
  static ScreenImage img, whole, after;
  pattern(img, 3);
  memcpy(platform::cells(), img, 4000);
  scrsave(whole, 0, 4000);
  EXPECT_EQ(memcmp(whole, img, 4000), 0);
  // Offsets and lengths count bytes, not cells. The full comparison at the end also shows that
  // restoring bytes 1000 to 1299 left their neighbours alone.
  uint8_t part[300];
  scrsave(part, 1000, 300);
  memset(platform::cells() + 1000, 0, 300);
  scrrestore(part, 1000, 300);
  scrsave(after, 0, 4000);
  EXPECT_EQ(memcmp(after, img, 4000), 0);
}

TEST_F(Screen, OverlappingScreenCopiesMoveThroughATemporary) {
  static ScreenImage img;
  pattern(img, 5);
  memcpy(platform::cells(), img, 4000);
  // Screen to screen, forwards and backwards over the same bytes.
  scrrestore(platform::cells() + 160, 200, 500);
  EXPECT_EQ(memcmp(platform::cells() + 200, img + 160, 500), 0);
  // The first copy changed bytes 200 to 699, so the pattern is laid down again. Next, bytes 100 to
  // 599 go to 300 to 799; a plain ascending copy would reread bytes from 300 on after overwriting
  // them.
  memcpy(platform::cells(), img, 4000);
  scrsave(platform::cells() + 300, 100, 500);
  EXPECT_EQ(memcmp(platform::cells() + 300, img + 100, 500), 0);
}

// Cell (79, 24) is the last one: (24 * 80 + 79) * 2 = 3998 holds the character and 3999 the
// attribute.
TEST_F(Screen, PeekAndPokeAddressCharactersAndAttributes) {
  scrpoke((24 * 80 + 79) * 2, 'Z');
  scrpoke((24 * 80 + 79) * 2 + 1, 0x4E);
  EXPECT_EQ(ch(79, 24), 'Z');
  EXPECT_EQ(at(79, 24), 0x4E);
  EXPECT_EQ(scrpeek((24 * 80 + 79) * 2), 'Z');
  EXPECT_EQ(scrpeek(3999), 0x4E);
}

TEST_F(Screen, ClearFillsScreenOrImageWithBlanksInTheMappedAttribute) {
  static ScreenImage img;
  pattern(img, 1);
  scrclear(img, 0x1E);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(img[2 * i], ' ');
    ASSERT_EQ(img[2 * i + 1], 0x1E);
  }
  EXPECT_EQ(ch(5, 5), ' ');  // the screen was not the target
  scrcolor = 0;
  pattern(platform::cells(), 2);
  // A null image selects the screen. With scrcolor 0 the attribute is mapped first: 0x1E has bit 3
  // set, so it is stored as 0x0F.
  scrclear(nullptr, 0x1E);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(platform::cells()[2 * i], ' ');
    ASSERT_EQ(platform::cells()[2 * i + 1], 0x0F);
  }
}

TEST_F(Screen, SecondInitKeepsTheBufferAndNeedsTwoReleases) {
  char* buf = formatbuffer();
  ASSERT_NE(buf, nullptr);
  scrinit();
  EXPECT_EQ(formatbuffer(), buf);
  // This balances only the scrinit above, so the count does not reach zero and the buffer pointer
  // must stay the same.
  scrdone();
  EXPECT_EQ(formatbuffer(), buf);  // still initialised by the test entry
  pattern(platform::cells(), 4);
  scrclear(nullptr, 0x07);
  EXPECT_EQ(ch(40, 12), ' ');
}

TEST_F(Screen, ScrconfigReadsCrtFromTheCurrentDirectory) {
  ASSERT_EQ(monodisplay(), 0);  // the fixture's display is a colour one
  // Each before is the opposite of after, so a row passes only if scrconfig really sets scrcolor.
  // COLOR matches in any case, but the space in "{COLOR }" makes it 0. AUTO, a file without CRT
  // and no file at all give 1 on this colour display.
  struct Case { const char* file; int16_t before; int16_t after; };
  const Case cases[] = {
      {"CRT {COLOR}", 0, 1},       {"CRT {Screen: cOlOr}", 0, 1}, {"CRT {MONO}", 1, 0},
      {"CRT {}", 1, 0},            {"CRT {COLOR }", 1, 0},         {"CRT {AUTO}", 0, 1},
      {"CRT {auto}", 0, 1},        {"OTHER {MONO}", 0, 1},         {nullptr, 0, 1},
  };
  for (const auto& c : cases) {
    testcommon::TempDir tmp;
    // Declared after tmp, so it is destroyed before the directory it points to.
    CwdGuard cwd(tmp.path());
    ASSERT_TRUE(cwd.ok());
    if (c.file) tmp.write("tqsvorex.msg", c.file);
    scrcolor = c.before;
    scrconfig();
    EXPECT_EQ(scrcolor, c.after) << (c.file ? c.file : "(no file)");
  }
  scrcolor = 1;
}

}  // namespace
