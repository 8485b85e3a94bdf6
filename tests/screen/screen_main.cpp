// Test entry: the headless display with an initialised screen library; keys
// that a test did not queue read as end of input (ESC).
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/headless.h"
#include "platform/pc.h"
#include "screen/cells.h"

// Runs the tests on the headless display.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!freopen("/dev/null", "r", stdin)) return 2;
  platform::startheadless();
  platform::lastingto(0);  // nothing left over on standard output
  scrinit();
  int rc = RUN_ALL_TESTS();
  scrdone();
  return rc;
}
