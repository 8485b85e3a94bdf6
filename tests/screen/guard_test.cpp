// Use of the screen library before initialisation: the guard initialises the
// state on the spot and warns on standard error. This program's entry leaves
// the library uninitialised; every test releases what it initialised.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "platform/headless.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "screen/state.h"
#include "screen/cells.h"
#include "tests/common/tempdir.h"
#include "tests/screen/platform_spy.h"

namespace {

const std::string warning = "WARNING: VIDEO NOT INITIALIZED PROPERLY\n\a";

// What fn writes to standard error.
std::string stderrof(const std::function<void()>& fn) {
  testcommon::TempDir dir;
  std::string path = dir.file("err");
  fflush(stderr);
  int saved = dup(2);
  FILE* f = fopen(path.c_str(), "w");
  dup2(fileno(f), 2);
  fn();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  fclose(f);
  return testcommon::readfile(path);
}

// 1 when the state is initialised: only then does scrclear touch the screen.
int initialised() {
  uint8_t keep[2] = {platform::cells()[0], platform::cells()[1]};
  platform::cells()[0] = 'x';
  scrclear(nullptr, 0x07);
  int yes = platform::cells()[0] == ' ';
  platform::cells()[0] = keep[0];
  platform::cells()[1] = keep[1];
  return yes;
}

struct GuardCase {
  const char* name;
  std::function<void()> use;
};

// Names the case in test output.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, InitialisesWithOneWarningThenWorks) {
  ASSERT_EQ(initialised(), 0);
  EXPECT_EQ(stderrof(GetParam().use), warning);
  EXPECT_EQ(initialised(), 1);
  EXPECT_NE(formatbuffer(), nullptr);
  EXPECT_EQ(stderrof(GetParam().use), "");  // the implicit scrinit holds
  scrdone();
  EXPECT_EQ(initialised(), 0);
  EXPECT_EQ(formatbuffer(), nullptr);
}

uint8_t scratch[200];

INSTANTIATE_TEST_SUITE_P(
    Operations, Guard,
    ::testing::Values(GuardCase{"save", [] { scrsave(scratch, 0, 200); }},
                      GuardCase{"restore", [] { scrrestore(scratch, 3800, 200); }},
                      GuardCase{"peek", [] { scrpeek(1); }},
                      GuardCase{"poke", [] { scrpoke(1, 0x07); }},
                      GuardCase{"guard", [] { scrguard(); }},
                      GuardCase{"print", [] { scrprintf("%s", ""); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuardWork, OperationsWorkNormallyAfterTheWarning) {
  platform::cells()[0] = 'a';
  uint8_t got = 0;
  stderrof([&] { got = scrpeek(0); });
  EXPECT_EQ(got, 'a');
  scrdone();
  locate(3, 4);
  stderrof([] { scrprintf("ok"); });
  EXPECT_EQ(platform::cells()[(4 * 80 + 3) * 2], 'o');
  EXPECT_EQ(platform::cells()[(4 * 80 + 4) * 2], 'k');
  scrdone();
}

TEST(GuardWork, ClearBeforeInitialisationDoesNothingSilently) {
  platform::cells()[10] = 'q';
  EXPECT_EQ(stderrof([] { scrclear(nullptr, 0x07); }), "");
  EXPECT_EQ(platform::cells()[10], 'q');
  static ScreenImage img;
  img[0] = 'q';
  scrclear(img, 0x07);
  EXPECT_EQ(img[0], 'q');
  EXPECT_EQ(initialised(), 0);
}

TEST(GuardWork, TwoInitsNeedTwoReleases) {
  scrinit();
  scrinit();
  scrdone();
  EXPECT_EQ(initialised(), 1);
  scrdone();
  EXPECT_EQ(initialised(), 0);
  scrdone();  // nothing to release: the count stays at 0
  scrinit();
  EXPECT_EQ(initialised(), 1);
  scrdone();
  EXPECT_EQ(initialised(), 0);
}

TEST(GuardWork, DisplayIsDetectedOnceForTheWholeRun) {
  screentest::forcemode(3);
  int mono = monodisplay();  // detects now unless an earlier test did
  int asked = screentest::modequeries();
  screentest::forcemode(mono ? 3 : 7);  // the display now claims the other kind
  scrinit();
  scrdone();
  scrinit();
  EXPECT_EQ(monodisplay(), mono);
  scrdone();
  EXPECT_EQ(screentest::modequeries(), asked);
  screentest::forcemode(-1);
}

}  // namespace

// Runs the tests on the headless display (behind the spy) without
// initialising the library.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!freopen("/dev/null", "r", stdin)) return 2;
  screentest::startspy();
  platform::lastingto(0);  // nothing left over on standard output
  return RUN_ALL_TESTS();
}
