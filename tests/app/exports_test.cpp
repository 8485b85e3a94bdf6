// The CSV, JSON and HTML renderings of the three reports: golden files of the
// demo data, the JSON read back, and hostile texts through every format.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/exports.h"
#include "app/respondents.h"
#include "platform/headless.h"
#include "tests/app/export_fixture.h"
#include "tests/common/tempdir.h"
#include "tools/mkdemo/demodata.h"

namespace {

using nlohmann::json;

std::string golden(const std::string& name) {
  std::ifstream in(std::string(RODAZIR_SOURCE_DIR) + "/tests/app/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Exports : public ::testing::Test {
 protected:
  testcommon::TempDir dir;
  std::string oldcwd;

  static void SetUpTestSuite() { platform::startheadless(); }
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldcwd = cwd;
  }
  void TearDown() override {
    export_fixture::close();
    EXPECT_EQ(chdir(oldcwd.c_str()), 0);
  }
};

// Each rendering of the demo reports against its reviewed golden file
// (RODAZIR_UPDATE_GOLDEN=1 writes them anew).
TEST_F(Exports, DemoReportsMatchTheirGoldenFiles) {
  export_fixture::open(dir.path(), mkdemo::demodata());
  struct Case {
    const char* file;
    std::string text;
  };
  ReportData poll = export_fixture::summary("FAVORITE COLOR", false);
  ReportData quest = export_fixture::summary("NEW USER QUESTIONNAIRE", true);
  ReportData user = export_fixture::user("John Doe", "FAVORITE COLOR");
  ReportData pollr = export_fixture::respondents("FAVORITE COLOR");
  ReportData questr = export_fixture::respondents("NEW USER QUESTIONNAIRE");
  ASSERT_FALSE(pollr.respondents.empty());
  ASSERT_FALSE(questr.respondents.empty());
  ASSERT_FALSE(poll.questions.empty());
  ASSERT_FALSE(quest.answers.empty());
  ASSERT_FALSE(user.answers.empty());
  const Case cases[] = {
      {"export_poll.csv", rendercsv(poll)},
      {"export_poll.json", renderjson(poll)},
      {"export_poll.html", renderhtml(poll)},
      {"export_quest.csv", rendercsv(quest)},
      {"export_quest_answers.csv", rendercsv(quest, ReportTable::answers)},
      {"export_quest.json", renderjson(quest)},
      {"export_quest.html", renderhtml(quest)},
      {"export_user.csv", rendercsv(user)},
      {"export_user.json", renderjson(user)},
      {"export_user.html", renderhtml(user)},
      {"export_poll_respondents.csv", rendercsv(pollr)},
      {"export_poll_respondents.json", renderjson(pollr)},
      {"export_poll_respondents.html", renderhtml(pollr)},
      {"export_quest_respondents.csv", rendercsv(questr)},
      {"export_quest_respondents.json", renderjson(questr)},
      {"export_quest_respondents.html", renderhtml(questr)},
  };
  bool update = getenv("RODAZIR_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : cases) {
    if (update) {
      std::ofstream(std::string(RODAZIR_SOURCE_DIR) + "/tests/app/fixtures/" + c.file, std::ios::binary)
          << c.text;
      continue;
    }
    EXPECT_EQ(c.text, golden(c.file)) << c.file;
  }
}

// The JSON of each report reads back into exactly the report's data.
TEST_F(Exports, JsonReadsBackIntoTheReportsData) {
  export_fixture::open(dir.path(), mkdemo::demodata());
  ReportData poll = export_fixture::summary("FAVORITE COLOR", false);
  json p = json::parse(renderjson(poll));
  EXPECT_EQ(p["format"], jsonformat);
  EXPECT_EQ(p["report"], "poll");
  EXPECT_EQ(p["definition"]["name"], "FAVORITE COLOR");
  EXPECT_EQ(p["definition"]["type"], "Poll");
  ASSERT_EQ(p["questions"].size(), poll.questions.size());
  for (size_t i = 0; i < poll.questions.size(); i++) {
    const QuestionData& q = poll.questions[i];
    const json& jq = p["questions"][i];
    EXPECT_EQ(jq["number"], q.number);
    EXPECT_EQ(jq["text"], q.text);
    EXPECT_EQ(jq["total"], q.total);
    ASSERT_EQ(jq["choices"].size(), q.choices.size());
    for (size_t k = 0; k < q.choices.size(); k++) {
      EXPECT_EQ(jq["choices"][k]["letter"], std::string(1, q.choices[k].letter));
      EXPECT_EQ(jq["choices"][k]["text"], q.choices[k].text);
      EXPECT_EQ(jq["choices"][k]["count"], q.choices[k].count);
      EXPECT_EQ(jq["choices"][k]["percent"], q.choices[k].percent);
    }
  }
  EXPECT_FALSE(p.contains("answers"));
  ReportData quest = export_fixture::summary("NEW USER QUESTIONNAIRE", true);
  json q = json::parse(renderjson(quest));
  ASSERT_EQ(q["answers"].size(), quest.answers.size());
  for (size_t i = 0; i < quest.answers.size(); i++) {
    EXPECT_EQ(q["answers"][i]["user_id"], quest.answers[i].uid);
    EXPECT_EQ(q["answers"][i]["question"], quest.answers[i].number);
    EXPECT_EQ(q["answers"][i]["answer"], quest.answers[i].answer);
  }
}

// Hostile texts: each format keeps every character of the text and lets none
// of them act as markup, a field separator or a control.
TEST_F(Exports, HostileTextsAreEscapedInEveryFormat) {
  export_fixture::open(dir.path(), export_fixture::hostile());
  ReportData poll = export_fixture::summary(export_fixture::hostilepoll, false);
  ReportData quest = export_fixture::summary(export_fixture::hostilequest, true);
  ReportData user = export_fixture::user(export_fixture::hostileuid, export_fixture::hostilequest);
  ASSERT_EQ(poll.questions.size(), 1u);
  ASSERT_EQ(quest.answers.size(), 2u);
  ASSERT_EQ(user.answers.size(), 2u);
  // CP437 to UTF-8: the PC's glyphs for control bytes, lines joined by LF.
  EXPECT_EQ(poll.name, "\"Q\", <script>&amp; \u263A\u00E9");
  EXPECT_EQ(poll.questions[0].text, "Line one, \"quoted\"\nLine two <tag> & more\n\u2190]0;T\u2022");
  EXPECT_EQ(poll.questions[0].choices[3].text, "\u2190[2J\u2022");
  EXPECT_EQ(poll.questions[0].choices[4].text, "\u2588\u2591 caf\u00E9");
  for (const ReportData* r : {&poll, &quest, &user}) {
    std::string all = rendercsv(*r) + renderjson(*r) + renderhtml(*r);
    for (unsigned char c : all) EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\r') << int(c);
    // JSON: the texts come back unchanged.
    json j = json::parse(renderjson(*r));
    EXPECT_EQ(j["definition"]["name"], r->name);
    // HTML: no element or entity from the data.
    std::string html = renderhtml(*r);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<i>"), std::string::npos);
    EXPECT_EQ(html.find("<tag>"), std::string::npos);
    EXPECT_EQ(html.find("&amp;amp;") == std::string::npos, r != &poll);
  }
  // CSV: fields with a comma, quote or line end are quoted, quotes doubled.
  std::string csv = rendercsv(poll);
  EXPECT_NE(csv.find("\"\"\"Q\"\", <script>&amp; \u263A\u00E9\",Poll,1,"
                     "\"Line one, \"\"quoted\"\"\nLine two <tag> & more\n\u2190]0;T\u2022\",A,"
                     "\"\"\"Yes\"\", sure\",3,17,17.6\r\n"),
            std::string::npos)
      << csv;
  // The empty choice C is left out, as in the text report; its count stays in the total.
  EXPECT_EQ(csv.find(",C,"), std::string::npos) << csv;
  std::string html = renderhtml(quest);
  EXPECT_NE(html.find("Name?\n&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("O&#39;Brien, &quot;Al&quot; &lt;i&gt;"), std::string::npos);
}

// CSV fields: a stored text that begins like a formula gets a leading ',
// quoted or not; raw texts and the other characters stay as they are.
TEST(app_ExportsCsv, FieldsGuardFormulasUnlessRaw) {
  struct Case {
    const char* text;
    const char* guarded;
    const char* raw;
  } cases[] = {
      {"=1+1", "'=1+1", "=1+1"},
      {"+1", "'+1", "+1"},
      {"-2", "'-2", "-2"},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
      {"\tx", "'\tx", "\tx"},
      {"\rx", "\"'\rx\"", "\"\rx\""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0"},
      {"=A1,B1", "\"'=A1,B1\"", "\"=A1,B1\""},
      {"a=1", "a=1", "a=1"},
      {" =1", " =1", " =1"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csvfield(c.text, CsvTexts::guarded), c.guarded) << c.text;
    EXPECT_EQ(csvfield(c.text, CsvTexts::raw), c.raw) << c.text;
  }
}

// The letters an answer text tells, and the texts that tell none.
TEST(app_ExportsRespondents, ChosenLettersOnlyWhenTheTextSaysThem) {
  std::vector<ChoiceData> choices(3);
  choices[0].letter = 'A', choices[0].text = "Red";
  choices[1].letter = 'B', choices[1].text = "Blue";
  choices[2].letter = 'D', choices[2].text = "C";  // C has no text: a choice named like a letter
  struct Case {
    const char* answer;
    const char* letters;
  } cases[] = {
      {"B", "B"},          {"B. Blue", "B"}, {"Blue", "B"},     {"A, B", "AB"}, {"B A", "AB"},
      {"A,A", "A"},        {"C", "D"},       {"D", "D"},         {"E", ""},      {"b", ""},
      {"B. Red", ""},      {"Purple", ""},   {"AB", ""},        {"", ""},       {"A, x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(chosenletters(c.answer, choices), c.letters) << c.answer;
}

}  // namespace
