// The report as one JSON document (layout in docs/report-format.md).
#include <nlohmann/json.hpp>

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

// An ordered_json object keeps its keys in insertion order, so the order of these assignments is
// the order in the output.
ordered_json question(const QuestionData& q) {
  ordered_json j;
  j["number"] = q.number;
  j["text"] = q.text;
  j["tallied"] = q.tallied;
  // An untallied question has no total or choices keys at all, rather than empty ones.
  if (!q.tallied) return j;
  j["total"] = q.total;
  ordered_json choices = ordered_json::array();
  for (const ChoiceData& c : q.choices) {
    ordered_json cj;
    cj["letter"] = std::string(1, c.letter);
    cj["text"] = c.text;
    // With a total of zero the choices keep letter and text but carry no count or percent, so
    // readers must allow for missing keys.
    if (q.total != 0) {
      cj["count"] = c.count;
      cj["percent"] = c.percent;
    }
    choices.push_back(cj);
  }
  j["choices"] = choices;
  return j;
}

ordered_json answer(const AnswerData& a, bool withuid) {
  ordered_json j;
  if (withuid) j["user_id"] = a.uid;
  j["question"] = a.number;
  j["question_text"] = a.question;
  j["answer"] = a.answer;
  return j;
}

}  // namespace

std::string renderjson(const ReportData& r) {
  ordered_json doc;
  doc["format"] = jsonformat;
  doc["report"] = kindword(r.kind);
  doc["generated"] = r.generated;
  doc["definition"] = {{"name", r.name}, {"type", r.typeword}};
  if (r.kind == ReportKind::user) doc["user_id"] = r.uid;
  // A user report carries answers only, a poll questions only, a questionnaire both.
  if (r.kind != ReportKind::user) {
    ordered_json qs = ordered_json::array();
    for (const QuestionData& q : r.questions) qs.push_back(question(q));
    doc["questions"] = qs;
  }
  if (r.kind != ReportKind::poll) {
    // Created as an array so that a report without answers gives [] and not null.
    ordered_json as = ordered_json::array();
    for (const AnswerData& a : r.answers) as.push_back(answer(a, r.kind == ReportKind::questionnaire));
    doc["answers"] = as;
  }
  // Invalid UTF-8 cannot come from the CP437 conversion; replace rather than throw.
  return doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}
