// The bash completion of rodazir and rfutil, run in bash on the demo data:
// subcommands, options, and names read through "rodazir list".
#include <gtest/gtest.h>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"

namespace {

// Sources the completion file, fills COMP_WORDS with the words (the last one
// the word being completed, bash's split at "=" included), calls the
// program's function and prints COMPREPLY one a line.
constexpr const char* driver = R"(
source "$1"; shift
COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
"_${COMP_WORDS[0]}"
((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}"
)";

class Completion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo = new testcommon::TempDir;
    auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/mkdemo", demo->path()}, "/");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() { delete demo; }

  // COMPREPLY for the words, run in dir.
  static std::string complete(std::vector<std::string> words, const std::string& dir) {
    std::string file = RODAZIR_SOURCE_DIR "/completions/" + words[0];
    std::vector<std::string> argv = {"bash", "--norc", "--noprofile", "-c", driver, "bash", file};
    argv.insert(argv.end(), words.begin(), words.end());
    auto r = testcommon::runprocess(argv, dir, "",
                                    {"PATH=" RODAZIR_BIN_DIR ":/usr/bin:/bin", "LC_ALL=C.UTF-8", "HOME=/nonexistent"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
  }
  static testcommon::TempDir* demo;
};
testcommon::TempDir* Completion::demo = nullptr;

TEST_F(Completion, RodazirWordsAndNames) {
  std::string d = demo->path();
  struct Case {
    std::vector<std::string> words;
    std::string reply;
  } cases[] = {
      {{"rodazir", ""}, "poll\nquestionnaire\nuser\nlist\n--help\n--version\n"},
      {{"rodazir", "q"}, "questionnaire\n"},
      {{"rodazir", "list", ""}, "polls\nquestionnaires\nusers\n"},
      {{"rodazir", "list", "-"}, "-d\n--data\n-h\n--help\n-V\n--version\n"},
      {{"rodazir", "poll", "--f"}, "--format\n"},
      {{"rodazir", "poll", "x", "--format", ""}, "text\n"},
      {{"rodazir", "poll", "x", "--format", "=", ""}, "text\n"},
      {{"rodazir", "poll", "fav"}, "FAVORITE COLOR\n"},
      {{"rodazir", "poll", "'fav"}, "FAVORITE COLOR\n"},
      {{"rodazir", "poll", "-o", "/tmp/x", "FAVORITE\\ C"}, "FAVORITE COLOR\n"},
      {{"rodazir", "poll", "p"}, "PIZZA TOPPINGS\n"},
      {{"rodazir", "questionnaire", ""}, "NEW USER QUESTIONNAIRE\nSYSOP APPRECIATION SURVEY\n"},
      {{"rodazir", "user", "bob"}, "Bob Jones\n"},
      {{"rodazir", "user", "'Bob Jones'", "--screen", "ne"}, "NEW USER QUESTIONNAIRE\n"},
      {{"rodazir", "user", "-d", d, "x", "m"}, "MODEM SPEED\n"},
      {{"rodazir", "poll", "FAVORITE COLOR", "x"}, ""},
      {{"rodazir", "poll", "--", "-x"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(complete(c.words, d), c.reply) << c.words.back();
}

// The names come from the folder given with -d or --data, wherever the
// shell stands.
TEST_F(Completion, DataFolderOnTheCommandLine) {
  testcommon::TempDir elsewhere;
  std::string d = demo->path();
  EXPECT_EQ(complete({"rodazir", "poll", "fav"}, elsewhere.path()), "");
  EXPECT_EQ(complete({"rodazir", "poll", "-d", d, "fav"}, elsewhere.path()), "FAVORITE COLOR\n");
  EXPECT_EQ(complete({"rodazir", "questionnaire", "--data", "=", d, "s"}, elsewhere.path()),
            "SYSOP APPRECIATION SURVEY\n");
  EXPECT_EQ(complete({"rodazir", "poll", "-d", elsewhere.path(), "fav"}, d), "");
}

TEST_F(Completion, RfutilCommandsAndFiles) {
  std::string d = demo->path();
  EXPECT_EQ(complete({"rfutil", ""}, d), "create\nload\nsave\nrecover\nstat\ndescribe\nclone\ncopy\n--help\n--version\n");
  EXPECT_EQ(complete({"rfutil", "stat", "qorpnqs"}, d), "qorpnqs2.dat\n");
  EXPECT_EQ(complete({"rfutil", "SAVE", "qorpnqs2.dat", "out.seq", ""}, d), "N\n");
  EXPECT_EQ(complete({"rfutil", "stat", "qorpnqs2.dat", ""}, d), "");
}

}  // namespace
