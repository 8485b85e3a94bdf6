// The report as one JSON document (layout in docs/report-format.md), written
// as the items come: the header fields, then each array element by element,
// laid out as a whole document dumped with an indent of 2 would be.
#include <nlohmann/json.hpp>

#include <vector>

#include "app/exports.h"

namespace {

using nlohmann::ordered_json;

const char* kindword(ReportKind k) {
  switch (k) {
    case ReportKind::user: return "user";
    case ReportKind::poll: return "poll";
    case ReportKind::questionnaire: return "questionnaire";
  }
  // Reached only for a value outside the enumerators; it keeps the function returning a valid
  // string.
  return "poll";
}

ordered_json questionjson(const QuestionData& q) {
  ordered_json j;
  j["number"] = q.number;
  j["text"] = q.text;
  j["tallied"] = q.tallied;
  if (!q.tallied) return j;
  j["total"] = q.total;
  ordered_json choices = ordered_json::array();
  for (const ChoiceData& c : q.choices) {
    ordered_json cj;
    cj["letter"] = std::string(1, c.letter);
    cj["text"] = c.text;
    if (q.total != 0) {
      cj["count"] = c.count;
      cj["percent"] = c.percent;
    }
    choices.push_back(cj);
  }
  j["choices"] = choices;
  if (q.total != 0) j["unlisted"] = {{"count", q.unlisted.count}, {"percent", q.unlisted.percent}};
  return j;
}

ordered_json columnjson(const QuestionData& q) {
  ordered_json j;
  j["number"] = q.number;
  j["text"] = q.text;
  j["tallied"] = q.tallied;
  if (!q.tallied) return j;
  ordered_json choices = ordered_json::array();
  for (const ChoiceData& c : q.choices) choices.push_back({{"letter", std::string(1, c.letter)}, {"text", c.text}});
  j["choices"] = choices;
  return j;
}

ordered_json answerjson(const AnswerData& a, bool withuid) {
  ordered_json j;
  if (withuid) j["user_id"] = a.uid;
  j["question"] = a.number;
  j["question_text"] = a.question;
  j["answer"] = a.answer;
  return j;
}

// Invalid UTF-8 cannot come from the CP437 conversion; replace rather than throw.
std::string dump(const ordered_json& j) { return j.dump(2, ' ', false, ordered_json::error_handler_t::replace); }

class JsonWriter : public ReportWriter {
 public:
  explicit JsonWriter(FILE* out) : out(out) {}

  void begin(const ReportData& header) override {
    r = header;
    ordered_json doc;
    doc["format"] = jsonformat;
    doc["report"] = kindword(r.kind);
    if (r.table == ReportTable::respondents) doc["table"] = "respondents";
    doc["generated"] = r.generated;
    doc["definition"] = {{"name", r.name}, {"type", r.typeword}};
    if (r.kind == ReportKind::user) doc["user_id"] = r.uid;
    std::string head = dump(doc);
    head.resize(head.size() - 2);  // the document stays open: "\n}" comes at the end
    write(head);
    if (r.table == ReportTable::respondents) arrays = {"columns", "respondents"};
    else if (r.kind == ReportKind::poll) arrays = {"questions"};
    else if (r.kind == ReportKind::questionnaire) arrays = {"questions", "answers"};
    else arrays = {"answers"};
  }

  void question(const QuestionData& q) override {
    element(0, r.table == ReportTable::respondents ? columnjson(q) : questionjson(q));
  }

  void answer(const AnswerData& a) override {
    element(r.kind == ReportKind::user ? 0 : 1, answerjson(a, r.kind == ReportKind::questionnaire));
  }

  void respondent(const RespondentData& x) override {
    ordered_json j;
    j["user_id"] = x.uid;
    ordered_json cells = ordered_json::array();
    for (size_t i = 0; i < x.cells.size(); i++) {
      const CellData& c = x.cells[i];
      if (!c.answered) {
        cells.push_back(nullptr);
        continue;
      }
      ordered_json cj;
      cj["answer"] = c.answer;
      if (i < tallied.size() && tallied[i]) {
        if (c.letters.empty()) cj["letters"] = nullptr;
        else cj["letters"] = c.letters;
      }
      cells.push_back(cj);
    }
    j["answers"] = cells;
    element(1, j);
  }

  void end() override {
    open(arrays.size());
    write("\n}\n");
  }

 private:
  void write(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); }

  // Makes array index the open one: the arrays before it are written (empty
  // when they had no element) and closed; index arrays.size() closes them all.
  void open(size_t index) {
    while (current < arrays.size() && !(current == index && started)) {
      if (!started) {
        write(",\n  \"" + arrays[current] + "\": [");
        started = true, count = 0;
        continue;
      }
      write(count ? "\n  ]" : "]");
      current++, started = false;
    }
  }

  // One element of array index, indented as in the whole document.
  void element(size_t index, const ordered_json& j) {
    if (index == 0 && r.table == ReportTable::respondents) tallied.push_back(j["tallied"].get<bool>());
    open(index);
    std::string text = dump(j), line = count ? ",\n    " : "\n    ";
    for (char c : text) {
      line += c;
      if (c == '\n') line += "    ";
    }
    write(line);
    count++;
  }

  FILE* out;
  ReportData r;
  std::vector<std::string> arrays;  // the document's arrays, in order
  size_t current = 0;               // the array being written, or the next to write
  bool started = false;             // its opening bracket is written
  size_t count = 0;                 // its elements so far
  std::vector<bool> tallied;        // the respondents table's columns: choice questions
};

}  // namespace

std::unique_ptr<ReportWriter> jsonwriter(FILE* out) { return std::make_unique<JsonWriter>(out); }
