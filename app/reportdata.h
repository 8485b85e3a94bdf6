#pragma once
// The content of a report as data, for the renderings other than the text
// report (CSV, JSON, HTML): exactly the questions, choices, counts and
// answers the text report prints, in its order, with every text converted
// from CP437 to UTF-8 (a text's lines joined by LF).
#include <string>
#include <vector>

enum class ReportKind { user, poll, questionnaire };

struct ChoiceData {
  char letter = 'A';
  std::string text;
  int count = 0;        // valid when the question has responses
  std::string percent;  // as the report shows it ("23.5"); empty without responses
  double share = 0;     // count / total, 0 without responses
};

struct QuestionData {
  int number = 0;         // from 1, as printed
  std::string text;
  bool tallied = false;   // a question type whose choices are counted
  int total = 0;          // the sum of its counts (tallied questions)
  std::vector<ChoiceData> choices;  // tallied questions: the choices the report lists
};

struct AnswerData {
  std::string uid;
  int number = 0;  // from 1
  std::string question;
  std::string answer;
};

struct ReportData {
  ReportKind kind = ReportKind::poll;
  std::string name;      // the definition's name
  std::string typeword;  // "Poll" or "Questionnaire"
  std::string uid;       // the user report's User-ID
  std::string generated; // local date and time of the run, ISO 8601
  std::vector<QuestionData> questions;  // summaries
  std::vector<AnswerData> answers;      // the user report, or the questionnaire's listing
};

// The report of the definition in the definition buffer (poll or
// questionnaire summary): the report runs as in a batch run (on the console,
// to no stream) and what it prints is taken down.
ReportData collectsummary(bool questionnaire);

// The user report of the completion in the completion buffer (its
// definition in the definition buffer), taken down the same way.
ReportData collectuser();

// CP437 record text as UTF-8: CR and LF end lines (joined by one LF), every
// other byte becomes the character the screen shows for it. At most size - 1
// bytes are read (the field's last byte is its terminator).
std::string recordtext(const char* cp437, int size);
