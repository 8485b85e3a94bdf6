// The bash completion of rodazir and rfutil, run in bash on the demo data:
// subcommands, options, and names read through "rodazir list".
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmux.h"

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
      {{"rodazir", "poll", "x", "--format", ""}, "text\ncsv\njson\nhtml\n"},
      {{"rodazir", "poll", "x", "--format", "=", ""}, "text\ncsv\njson\nhtml\n"},
      {{"rodazir", "poll", "x", "--format", "=", "j"}, "json\n"},
      {{"rodazir", "poll", "x", "--encoding", ""}, "cp437\nutf-8\n"},
      {{"rodazir", "questionnaire", "--table", "=", ""}, "summary\nanswers\nrespondents\n"},
      {{"rodazir", "poll", "x", "--csv"}, "--csv-raw\n"},
      {{"rodazir", "questionnaire", "--table", "a"}, "answers\n"},
      {{"rodazir", "--e"}, "--encoding\n"},
      {{"rodazir", "-d", d, "--s"}, "--screen\n"},
      {{"rodazir", "-d", d, "poll", "fav"}, "FAVORITE COLOR\n"},
      {{"rodazir", "--data", "=", d, "user", "--format", "csv", "bob"}, "Bob Jones\n"},
      {{"rodazir", "questionnaire", "--encoding", "utf-8", "--table", "answers", "s"},
       "SYSOP APPRECIATION SURVEY\n"},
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

// Every option the help names is offered, after a report command and before
// any command; list takes only its own.
TEST_F(Completion, EveryOptionOfTheHelp) {
  auto help = testcommon::runprocess({RODAZIR_BIN_DIR "/rodazir", "--help"}, "/");
  ASSERT_EQ(help.status, 0);
  std::set<std::string> named;
  std::regex option("(^|[ ,])(--?[a-zA-Z][a-z-]*)");
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it)
    if ((*it)[2].str() != "--") named.insert((*it)[2].str());
  ASSERT_GE(named.size(), 12u) << help.out;
  for (std::vector<std::string> words : {std::vector<std::string>{"rodazir", "poll", "x", "-"},
                                         {"rodazir", "-"}}) {
    std::string reply = complete(words, demo->path());
    std::set<std::string> offered;
    std::istringstream in(reply);
    for (std::string w; std::getline(in, w);) offered.insert(w);
    for (const std::string& o : named) EXPECT_EQ(offered.count(o), 1u) << o << " after " << words[1];
  }
}

TEST_F(Completion, RfutilCommandsAndFiles) {
  std::string d = demo->path();
  EXPECT_EQ(complete({"rfutil", ""}, d), "create\nload\nsave\nrecover\nstat\ndescribe\nclone\ncopy\n--help\n--version\n");
  EXPECT_EQ(complete({"rfutil", "stat", "qorpnqs"}, d), "qorpnqs2.dat\n");
  EXPECT_EQ(complete({"rfutil", "SAVE", "qorpnqs2.dat", "out.seq", ""}, d), "N\n");
  EXPECT_EQ(complete({"rfutil", "stat", "qorpnqs2.dat", ""}, d), "");
  // The key numbers of the file: three keys in the answer file.
  EXPECT_EQ(complete({"rfutil", "save", "qorpnqa2.dat", "out.seq", "N", ""}, d), "0\n1\n2\n");
  EXPECT_EQ(complete({"rfutil", "save", "none.dat", "out.seq", "N", ""}, d), "");
}

// The completion as a person meets it: an interactive bash on a terminal,
// Tab pressed after partial words; readline inserts the single match (a name
// with its blank quoted) and lists several.
TEST_F(Completion, InteractiveBashOnATerminal) {
  testcommon::Tmux t;
  ASSERT_TRUE(t.start("bash --norc --noprofile -i", demo->path(),
                      {"PATH=" RODAZIR_BIN_DIR ":/usr/bin:/bin", "LANG=C.UTF-8", "-LC_ALL", "HOME=/nonexistent",
                       "PS1=ready> ", "INPUTRC=/dev/null", "-PROMPT_COMMAND"}));
  ASSERT_TRUE(t.waitfor("ready>")) << t.capture();
  t.type("source " RODAZIR_SOURCE_DIR "/completions/rodazir; source " RODAZIR_SOURCE_DIR "/completions/rfutil; clear");
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitgone("source ")) << t.capture();
  struct Case {
    const char* typed;
    std::vector<std::string> keys;
    const char* shown;  // the line (or the listing) that must appear (the
                        // capture drops blanks at the ends of lines)
  } cases[] = {
      {"rodazir poll fav", {"Tab"}, "ready> rodazir poll FAVORITE\\ COLOR"},
      {"rodazir -d . questionnaire sys", {"Tab"}, "ready> rodazir -d . questionnaire SYSOP\\ APPRECIATION\\ SURVEY"},
      {"rodazir poll x --enc", {"Tab"}, "ready> rodazir poll x --encoding"},
      {"rodazir poll x --format=", {"Tab", "Tab"}, "csv   html  json  text"},
      {"rodazir --table ", {"Tab", "Tab"}, "answers      respondents  summary"},
      {"rodazir li", {"Tab"}, "ready> rodazir list"},
      {"rfutil save qorpnqa2.dat o.seq N ", {"Tab", "Tab"}, "0  1  2"},
  };
  for (const Case& c : cases) {
    t.type(c.typed);
    std::string line = std::string("ready> ") + c.typed;
    ASSERT_TRUE(t.waitfor(line.substr(0, line.find_last_not_of(' ') + 1))) << c.typed << "\n" << t.capture();
    for (const std::string& k : c.keys) t.keys({k});
    EXPECT_TRUE(t.waitfor(c.shown)) << c.typed << "\n" << t.capture();
    t.keys({"C-u"});
    t.type("clear");
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitgone(c.typed)) << t.capture();
  }
  t.type("exit");
  t.keys({"Enter"});
  EXPECT_EQ(t.waitexit(), 0);
}

}  // namespace
