// The three reports in interactive form on the headless display: paging
// prompts, ESC at a prompt, the screen restored at the end. The reports run in
// this process on the fixture files of a temporary directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "platform/dosfile.h"
#include "platform/headless.h"
#include "recfile/recfile.h"
#include "screen/cells.h"
#include "tests/app/batch_fixture.h"
#include "recmgr/codes.h"

namespace {

class ReportPaging : public testing::Test {
 protected:
  static void SetUpTestSuite() { platform::startheadless(); }

  void SetUp() override {
    platform::headlessreset();
    platform::headlessinput(-1);  // an empty queue reads as ESC
    pqdata::build(dir.path(), batchtest::fixture());
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    scrinit();
    openall();
    out = dosfopen(dir.file("report.txt").c_str(), "wt");
    ASSERT_NE(out, nullptr);
    rout = {1, 17, -1, out, "", ""};
  }
  void TearDown() override {
    scrclear(nullptr, 7);  // nothing left for the display to print at exit
    closeall();
    for (void* p : {(void*)comprec, (void*)defrec, (void*)questrec, (void*)ansrec}) free(p);
    comprec = nullptr, defrec = nullptr, questrec = nullptr, ansrec = nullptr;
    EXPECT_EQ(chdir(home), 0);
  }
  // Reads a definition into the definition buffer.
  void definition(const char* name) {
    char key[namesize] = {};
    std::strncpy(key, name, namesize - 1);
    rfuse(deffile);
    ASSERT_EQ(rfobtain(defrec, key, 0, recmgr::opgetequal, 0), 1);
  }
  // Reads a completion into the completion buffer and its definition.
  void completion(const char* uid, const char* name) {
    char key[complen] = {};
    std::strncpy(key, uid, uidsize - 1);
    std::strncpy(key + uidsize, name, namesize - 1);
    rfuse(compfile);
    ASSERT_EQ(rfobtain(comprec, key, 0, recmgr::opgetequal, 0), 1);
    std::strncpy(uidtext, uid, uidsize - 1);
    definition(name);
  }
  void keys(const std::string& k) {
    for (char c : k) platform::queuekey(uint8_t(c));
  }
  // What the report wrote to its stream.
  std::string written() {
    fflush(out);
    return testcommon::readfile(dir.file("report.txt"));
  }
  // Fills the saved screen s with a pattern; 1 when the screen shows it now.
  static void pattern(uint8_t* s, uint8_t seed) {
    for (int i = 0; i < screensize; i++) s[i] = uint8_t(seed + i * 7);
  }
  static bool showing(const uint8_t* s) {
    for (int i = 0; i < screensize; i++)
      if (scrpeek(int16_t(i)) != s[i]) return false;
    return true;
  }
  testcommon::TempDir dir;
  char home[4096] = {};
  FILE* out = nullptr;
};

// The expected file without its date and time line.
std::string withoutstamp(const char* name) {
  std::string s = batchtest::expected(name);
  return s.substr(s.find("\r\n") + 2);
}

TEST_F(ReportPaging, PollWithEveryPromptAnsweredIsComplete) {
  definition("FAVORITE COLOR");
  pattern(devscreen, 3);
  keys("xxxx");  // one prompt after each of the four questions
  pollreport(1);
  EXPECT_EQ(written(), withoutstamp("poll_favorite.txt"));
  EXPECT_TRUE(showing(devscreen));
}

TEST_F(ReportPaging, PollEscAfterTheFirstQuestionEndsAtOnce) {
  definition("FAVORITE COLOR");
  keys("\x1b" "xxxx");
  pollreport(1);
  std::string s = written();
  EXPECT_NE(s.find("D ... Blue"), std::string::npos);
  EXPECT_EQ(s.find("Question #2"), std::string::npos);
}

TEST_F(ReportPaging, PollSecondPromptEsc) {
  definition("FAVORITE COLOR");
  keys("x\x1b" "xxx");
  pollreport(1);
  std::string s = written();
  EXPECT_NE(s.find("D ... Winter"), std::string::npos);
  EXPECT_EQ(s.find("Question #3"), std::string::npos);
}

TEST_F(ReportPaging, PrinterPagesAsSoonAsTheCountPassesZero) {
  definition("FAVORITE COLOR");
  rout.lines = 0;
  keys("\x1b");  // the first prompt comes after choice A
  pollreport(1);
  std::string s = written();
  EXPECT_NE(s.find("A ... Red"), std::string::npos);
  EXPECT_EQ(s.find("B ... Green"), std::string::npos);
}

TEST_F(ReportPaging, QuestionnaireEscAtTheFirstPromptSkipsTheAnswers) {
  definition("SITE SURVEY");
  keys("\x1b");
  questreport(1);
  std::string s = written();
  EXPECT_NE(s.find("Your name?"), std::string::npos);
  EXPECT_EQ(s.find("Question #2"), std::string::npos);
  EXPECT_EQ(s.find("Answers for User-ID"), std::string::npos);
}

TEST_F(ReportPaging, QuestionnaireCompleteWithTheEndPrompt) {
  definition("SITE SURVEY");
  pattern(devscreen, 11);
  keys("xxxxxx");  // four question prompts, the end prompt, one to spare
  questreport(1);
  EXPECT_EQ(written(), withoutstamp("quest_survey.txt"));
  EXPECT_TRUE(showing(devscreen));
}

TEST_F(ReportPaging, UserReportPagesAndEscStillPrintsThePendingAnswer) {
  completion("John Doe", "SITE SURVEY");
  pattern(startscreen, 5);
  rout.lines = 0;
  keys("\x1b" "x");  // ESC at the first prompt (third answer), then the final key
  userreport(1);
  std::string s = written();
  EXPECT_NE(s.find("Answer for Question #3: <Display Only>"), std::string::npos);
  EXPECT_EQ(s.find("Question #5"), std::string::npos);
  EXPECT_TRUE(showing(startscreen));
}

TEST_F(ReportPaging, UserReportWithoutPromptsIsComplete) {
  completion("John Doe", "SITE SURVEY");
  keys("x");  // the final "Press RETURN" key
  userreport(1);
  EXPECT_EQ(written(), withoutstamp("user_johndoe.txt"));
}

}  // namespace
