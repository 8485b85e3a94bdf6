// The report as CSV: one header row, then one row per choice of each
// question (summaries), per answer (user report, answer listing) or per
// respondent (the respondents table), written as the items come.
#include <initializer_list>
#include <vector>

#include "app/exports.h"

namespace {

// A field of our own (a number, a letter, a type word): never guarded.
struct Field {
  std::string text;
  bool stored = true;  // a text from the record files
};

Field number(int n) { return {std::to_string(n), false}; }
Field own(const std::string& text) { return {text, false}; }

class CsvWriter : public ReportWriter {
 public:
  CsvWriter(FILE* out, ReportTable table, CsvTexts texts) : out(out), table(table), texts(texts) {}

  void begin(const ReportData& header) override {
    r = header;
    if (r.table == ReportTable::respondents) return;  // its header row names the columns
    if (r.kind == ReportKind::user || table == ReportTable::answers)
      row({own("definition"), own("user_id"), own("question"), own("question_text"), own("answer")});
    else
      row({own("definition"), own("type"), own("question"), own("question_text"), own("choice"),
           own("choice_text"), own("count"), own("total"), own("percent")});
  }

  void question(const QuestionData& q) override {
    if (r.table == ReportTable::respondents) {
      columns.push_back(q.number);
      return;
    }
    if (r.kind == ReportKind::user || table == ReportTable::answers) return;
    Field name{r.name}, type = own(r.typeword), num = number(q.number), text{q.text};
    if (!q.tallied) {
      row({name, type, num, text, own(""), own(""), own(""), own(""), own("")});
      return;
    }
    bool counted = q.total != 0;
    Field total = number(q.total);
    for (const ChoiceData& c : q.choices)
      row({name, type, num, text, own(std::string(1, c.letter)), {c.text},
           counted ? number(c.count) : own(""), total, own(c.percent)});
    if (counted && q.unlisted.count != 0)
      row({name, type, num, text, own(""), own(""), number(q.unlisted.count), total, own(q.unlisted.percent)});
  }

  void answer(const AnswerData& a) override {
    if (r.kind != ReportKind::user && table != ReportTable::answers) return;
    row({{r.name}, {a.uid}, number(a.number), {a.question}, {a.answer}});
  }

  void respondent(const RespondentData& x) override {
    headrow();
    std::vector<Field> fields = {{r.name}, {x.uid}};
    for (const CellData& c : x.cells) fields.push_back(c.letters.empty() ? Field{c.answer} : own(c.letters));
    rowof(fields);
  }

  void end() override {
    if (r.table == ReportTable::respondents) headrow();
  }

 private:
  // The respondents table's header row, once: definition, user_id, q1, q2, ...
  void headrow() {
    if (headed) return;
    headed = true;
    std::vector<Field> fields = {own("definition"), own("user_id")};
    for (int n : columns) fields.push_back(own("q" + std::to_string(n)));
    rowof(fields);
  }

  void row(std::initializer_list<Field> fields) { rowof(std::vector<Field>(fields)); }

  void rowof(const std::vector<Field>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); i++) {
      if (i) line += ',';
      line += csvfield(fields[i].text, fields[i].stored ? texts : CsvTexts::raw);
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }

  FILE* out;
  ReportTable table;
  CsvTexts texts;
  ReportData r;
  std::vector<int> columns;  // the respondents table's question numbers
  bool headed = false;
};

}  // namespace

std::string csvfield(const std::string& text, CsvTexts texts) {
  std::string guard;
  if (texts == CsvTexts::guarded && !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos)
    guard = "'";
  if (text.find_first_of(",\"\r\n") == std::string::npos) return guard + text;
  std::string out = "\"" + guard;
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::unique_ptr<ReportWriter> csvwriter(FILE* out, ReportTable table, CsvTexts texts) {
  return std::make_unique<CsvWriter>(out, table, texts);
}
