// The report as CSV: one header row, then one row per choice of each
// question (summaries) or per answer (user report, answer listing).
#include <initializer_list>

#include "app/exports.h"

namespace {

// A field quoted when it holds a comma, a quote, CR or LF (quotes doubled).
std::string field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void row(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += ',';
    out += field(f);
    first = false;
  }
  out += "\r\n";
}

std::string number(int n) { return std::to_string(n); }

void summary(std::string& out, const ReportData& r) {
  row(out, {"definition", "type", "question", "question_text", "choice", "choice_text", "count",
            "total", "percent"});
  for (const QuestionData& q : r.questions) {
    if (!q.tallied) {
      row(out, {r.name, r.typeword, number(q.number), q.text, "", "", "", "", ""});
      continue;
    }
    std::string total = number(q.total);
    for (const ChoiceData& c : q.choices) {
      bool counted = q.total != 0;
      row(out, {r.name, r.typeword, number(q.number), q.text, std::string(1, c.letter), c.text,
                counted ? number(c.count) : "", total, c.percent});
    }
  }
}

void answers(std::string& out, const ReportData& r) {
  row(out, {"definition", "user_id", "question", "question_text", "answer"});
  for (const AnswerData& a : r.answers)
    row(out, {r.name, a.uid, number(a.number), a.question, a.answer});
}

}  // namespace

std::string rendercsv(const ReportData& report, CsvTable table) {
  std::string out;
  if (report.kind == ReportKind::user || table == CsvTable::answers) answers(out, report);
  else summary(out, report);
  return out;
}
