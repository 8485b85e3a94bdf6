#pragma once
// The content of a report as data, for the renderings other than the text
// report (CSV, JSON, HTML): exactly the questions, choices, counts and
// answers the text report prints, in its order, with every text converted
// from CP437 to UTF-8 (a text's lines joined by LF). The content is handed to
// a ReportWriter item by item while the report reads its records, so an
// export holds one question or one answer at a time, never the whole report.
#include <string>
#include <vector>

enum class ReportKind { user, poll, questionnaire };

// Which table an export holds: the report's own (summary, or a user's
// answers), one row per answer of a questionnaire, or one row per user who
// completed the definition.
enum class ReportTable { summary, answers, respondents };

struct ChoiceData {
  char letter = 'A';
  std::string text;
  int count = 0;        // valid when the question has responses
  std::string percent;  // as the report shows it ("23.5"); empty without responses
  double share = 0;     // the bar's share of its track, clamped as the text bar is
};

struct QuestionData {
  int number = 0;         // from 1, as printed
  int type = 0;           // the stored question type
  std::string text;
  bool tallied = false;   // a question type whose choices are counted
  int total = 0;          // the sum of its counts (tallied questions)
  std::vector<ChoiceData> choices;  // tallied questions: the choices the report lists
  // Tallied questions with responses: the responses that went to choices
  // without a text, which the report leaves out (count 0 when none did).
  ChoiceData unlisted;
};

struct AnswerData {
  std::string uid;
  int number = 0;  // from 1
  std::string question;
  std::string answer;
};

// One cell of the respondents table: the user's answer to one question.
struct CellData {
  bool answered = false;  // the user has an answer record for the question
  std::string answer;     // its text
  std::string letters;    // choice questions: the chosen letters, when the text tells them
};

// One row of the respondents table: a user who completed the definition,
// with one cell per question of the table's columns.
struct RespondentData {
  std::string uid;
  std::vector<CellData> cells;
};

struct ReportData {
  ReportKind kind = ReportKind::poll;
  ReportTable table = ReportTable::summary;
  std::string name;      // the definition's name
  std::string typeword;  // "Poll" or "Questionnaire"
  std::string uid;       // the user report's User-ID
  std::string generated; // local date and time of the run, ISO 8601
  std::vector<QuestionData> questions;  // summaries; the respondents table's columns
  std::vector<AnswerData> answers;      // the user report, or the questionnaire's listing
  std::vector<RespondentData> respondents;  // the respondents table
};

// Receives a report's content in the report's order: begin with the header
// fields (no questions or answers in it), then the questions (summaries, and
// the columns of the respondents table), then the answers or the
// respondents, then end.
struct ReportWriter {
  virtual ~ReportWriter() = default;
  virtual void begin(const ReportData& header) = 0;
  virtual void question(const QuestionData& q) = 0;
  virtual void answer(const AnswerData& a) = 0;
  virtual void respondent(const RespondentData& r) = 0;
  virtual void end() = 0;
};

// Runs the report of the definition in the definition buffer (poll or
// questionnaire summary) as in a batch run (on the console, to no stream) and
// hands what it prints to w as it prints it.
void streamsummary(bool questionnaire, ReportWriter& w);

// The user report of the completion in the completion buffer (its definition
// in the definition buffer), handed to w the same way.
void streamuser(ReportWriter& w);

// The respondents table of the definition in the definition buffer: its
// questions other than display-only ones as columns, then one row per user
// with a completion record of it, in User-ID order.
void streamrespondents(ReportWriter& w);

// The same content kept in memory (for tests and small reports).
ReportData collectsummary(bool questionnaire);
ReportData collectuser();
ReportData collectrespondents();

// Hands the content of r to w, item by item, as a report would.
void replay(const ReportData& r, ReportWriter& w);

// CP437 record text as UTF-8: CR and LF end lines (joined by one LF), every
// other byte becomes the character the screen shows for it. At most size - 1
// bytes are read (the field's last byte is its terminator).
std::string recordtext(const char* cp437, int size);
