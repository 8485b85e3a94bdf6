// The headless display of a real process: no terminal on its standard
// streams, keys from standard input, lasting rows as plain UTF-8 text.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"

namespace {

using testcommon::runprocess;
using testcommon::TempDir;

const std::string keyecho = RODAZIR_BIN_DIR "/platform_keyecho";
const std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8", "TERM=xterm-256color"};

TEST(HeadlessProcess, LastingRowsGoToStandardOutputAsPlainText) {
  TempDir dir;
  auto r = runprocess({keyecho, "end", "0"}, dir.path(), "x", utf8);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "  LASTING ROW\n\n  SECOND ROW\n");
  EXPECT_EQ(r.err, "held error text\n");
}

TEST(HeadlessProcess, FatalStyleExitPutsLastingRowsOnStandardError) {
  TempDir dir;
  auto r = runprocess({keyecho, "end", "90"}, dir.path(), "x", utf8);
  EXPECT_EQ(r.status, 90);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "held error text\n  LASTING ROW\n\n  SECOND ROW\n");
}

TEST(HeadlessProcess, KeysFromStandardInputAndEscAtItsEnd) {
  TempDir dir;
  auto r = runprocess({keyecho, "keys"}, dir.path(), "\x1b[A\u00E9\r\x7f" "a", utf8);
  EXPECT_EQ(r.status, 0);
  // Up, e acute, Enter, Backspace, "a", then ESC twice at the end of input.
  EXPECT_NE(r.out.find("4800 0082 000D 0008 0061 001B 001B"), std::string::npos) << r.out;
}

TEST(HeadlessProcess, ArgumentsAreConvertedToCp437) {
  TempDir dir;
  auto r = runprocess({keyecho, "args", "\u00E9t\u00E9", "Z\u00FCrich", "a\u4E2Db", "plain"},
                      dir.path(), "", utf8);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ARGS 827482 5A8172696368 613F62 706C61696E\n");
}

TEST(HeadlessProcess, ArgumentsInTheCLocaleAreTakenAsUtf8) {
  TempDir dir;
  auto r = runprocess({keyecho, "args", "\u00E9", "\xFFok"}, dir.path(), "", {"LC_ALL=C", "-LANG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ARGS 82 3F6F6B\n");
}

}  // namespace
