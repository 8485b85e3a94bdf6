// The demo data builder: the five record files appear, and batch reports on
// them work and agree with each other (tallies counted from the answers).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "tests/app/interactive_session.h"
#include "tests/common/process.h"
#include "tests/common/tempdir.h"

namespace {

// Runs a program in dir; fails the test when it does not end with 0.
std::string runok(const std::vector<std::string>& argv, const std::string& dir) {
  auto r = testcommon::runprocess(argv, dir, "", {"LANG=C.UTF-8", "TERM=dumb"}, 60000);
  EXPECT_EQ(r.status, 0) << argv[0] << "\n" << r.err;
  return r.out;
}

// Builds the demo data in a fresh directory.
class DemoData : public ::testing::Test {
 protected:
  testcommon::TempDir dir;
  void SetUp() override { runok({RODAZIR_BIN_DIR "/mkdemo", dir.path()}, "/"); }

  // A batch report into a file of dir; its bytes without the date line.
  std::string report(std::vector<std::string> args, const std::string& file) {
    args.insert(args.begin(), RODAZIR_BIN_DIR "/rodazir");
    args.push_back("/f");
    args.push_back(file);
    runok(args, dir.path());
    std::string text = dir.read(file);
    EXPECT_TRUE(std::regex_search(text, std::regex("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n")))
        << text.substr(0, 40);
    size_t eol = text.find("\r\n");
    return eol == std::string::npos ? text : text.substr(eol + 2);
  }
};

// The five record files and nothing else; a second build gives the same
// reports.
TEST_F(DemoData, BuildsFiveFilesDeterministically) {
  auto files = testcommon::snapshot(dir.path());
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"qorpnqa2.dat", "qorpnqp2.dat", "qorpnqq2.dat",
                                             "qorpnqs2.dat", "qorpnqt2.dat"}));
  testcommon::TempDir again;
  runok({RODAZIR_BIN_DIR "/mkdemo", again.path()}, "/");
  std::string first = report({"/q", "NEW", "USER", "QUESTIONNAIRE"}, "q.txt");
  runok({RODAZIR_BIN_DIR "/rodazir", "/q", "NEW", "USER", "QUESTIONNAIRE", "/f", "q.txt"},
        again.path());
  std::string second = again.read("q.txt");
  EXPECT_EQ(second.substr(second.find("\r\n") + 2), first);
}

// Counts each answer letter of question 1 in a questionnaire summary's
// answer section ("Question #1: B. Blue").
std::map<char, int> answerletters(const std::string& text, int& users) {
  std::map<char, int> counts;
  users = 0;
  std::regex line("\r\nQuestion #1: ([A-P])\\. ");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
    counts[(*it)[1].str()[0]]++;
    users++;
  }
  return counts;
}

// The poll summary's shares of question 1 are the shares of the answers
// that the users gave, the retired choice (empty text) counted but not shown.
TEST_F(DemoData, TalliesAgreeWithAnswers) {
  std::string poll = report({"/p", "FAVORITE", "COLOR"}, "p.txt");
  std::string quest = report({"/q", "FAVORITE", "COLOR"}, "q.txt");
  int users = 0;
  std::map<char, int> letters = answerletters(quest, users);
  ASSERT_GT(users, 15);
  EXPECT_NE(poll.find("\r\nQuestion #1 (" + std::to_string(users) + " responses):\r\n"),
            std::string::npos) << poll;
  size_t q1 = poll.find("\r\nQuestion #1 ("), q2 = poll.find("\r\nQuestion #2 (");
  ASSERT_LT(q1, q2);
  poll = poll.substr(q1, q2 - q1);
  EXPECT_GT(letters['D'], 0);
  EXPECT_EQ(poll.find("\r\nD ... "), std::string::npos) << poll;
  for (auto [letter, count] : letters) {
    if (letter == 'D') continue;
    char pct[16];
    snprintf(pct, sizeof pct, "(%3d.%1d%%)", 100 * count / users, (1000 * count / users) % 10);
    std::string head = std::string("\r\n") + letter + " ... ";
    size_t at = poll.find(head);
    ASSERT_NE(at, std::string::npos) << letter;
    EXPECT_EQ(poll.substr(at + head.size() + 36, 8), pct) << letter;
  }
}

// The user report of the accented User-ID, given in the terminal's UTF-8.
TEST_F(DemoData, AccentedUserReport) {
  std::string text = report({"/u", "jos\xC3\xA9", "m\xC3\xBCller", "/FAVORITE", "COLOR"}, "u.txt");
  EXPECT_EQ(text.rfind("\r\nUser Report for \"Jos\x82 M\x81ller\", Poll FAVORITE COLOR:\r\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\r\nAnswer for Question #6: <Display Only>\r\n"), std::string::npos) << text;
}

}  // namespace

namespace {

// The demo interactively: the polls list scrolls with "(more)", and the
// accented User-ID typed in UTF-8 finds its completions and report.
class DemoTerminal : public interactive_fixture::Session {};

TEST_F(DemoTerminal, MoreMarkerAndAccentedUser) {
  auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/mkdemo", dir.path()}, "/");
  ASSERT_EQ(r.status, 0) << r.err;
  before = testcommon::snapshot(dir.path());
  ASSERT_TRUE(start());
  key("Down");
  key("Enter");
  expectat(25, 10, " BEST DOOR GAME");
  expectat(25, 16, " PIZZA TOPPINGS");
  expectat(37, 17, "(more)");
  key("PageDown");
  expectat(25, 16, " WEEKEND EVENTS");
  key("Escape");
  expectmenu();
  key("Enter");
  expectat(20, 10, " Enter User-ID  ");
  type("jos\xC3\xA9 m\xC3\xBCller");
  key("Enter");
  expectat(25, 10, " FAVORITE COLOR");
  key("Enter");
  expectat(21, 9, "Where would you like to place the");
  key("Enter");
  EXPECT_TRUE(tmux.waitfor("User Report for \"Jos\xC3\xA9 M\xC3\xBCller\"")) << tmux.capture();
  EXPECT_TRUE(tmux.waitfor("Press RETURN to continue.")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Answer for Question #6: <Display Only>"), std::string::npos);
  key("Enter");
  expectmenu();
  key("Escape");
  expectend();
}

}  // namespace
