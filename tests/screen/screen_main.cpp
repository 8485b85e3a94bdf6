// Test entry: the headless display with an initialised screen library; keys
// that a test did not queue read as end of input (ESC).
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/pc.h"
#include "screen/cells.h"
#include "tests/screen/platform_spy.h"

// Runs the tests on the headless display, behind the spy.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!freopen("/dev/null", "r", stdin)) return 2;
  screentest::startspy();
  platform::lastingto(0);  // nothing left over on standard output
  scrinit();
  int rc = RUN_ALL_TESTS();
  scrdone();
  return rc;
}
