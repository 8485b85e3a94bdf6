// The report as one self-contained HTML page, written as the items come:
// each tallied question with a bar chart of its choices (the label above or
// beside its bar, the count and percentage after it) and a data table under
// it, the answers or the respondents as a table. The layout is CSS that
// wraps any text and fits a phone's width; each bar is a small inline SVG
// drawn to its track's width. No script, no external resource; a print style
// sheet.
#include <cstdio>

#include "app/exports.h"

namespace {

constexpr int barspan = 300;  // SVG units of a bar's whole track

constexpr const char* style = R"(
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body { font-family: system-ui, sans-serif; margin: 1.5em auto; padding: 0 1em; max-width: 52em; color: #1a1a1a; background: #fff; overflow-wrap: anywhere; }
h1 { font-size: 1.5em; } h2 { font-size: 1.15em; margin-top: 2em; }
.meta { color: #555; }
.qtext, .text { white-space: pre-line; }
.chart { display: grid; grid-template-columns: fit-content(45%) minmax(5em, 1fr) auto; gap: 0.35em 0.75em; align-items: center; margin: 0.8em 0; font-size: 0.875rem; }
.chart .label { min-width: 0; }
.chart svg { display: block; width: 100%; height: 1.2em; }
.chart .value { white-space: nowrap; font-variant-numeric: tabular-nums; }
.chart rect.track { fill: #eceff3; }
.chart rect.bar { fill: #1f5fa8; }
@media (max-width: 40em) {
  .chart { grid-template-columns: minmax(0, 1fr) auto; }
  .chart .label { grid-column: 1 / -1; margin-top: 0.3em; }
}
.unlisted { color: #555; }
.scroll { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border: 1px solid #c8ccd2; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
th, td.num { white-space: nowrap; overflow-wrap: normal; }
@media print {
  body { margin: 0; padding: 0; max-width: none; font-size: 10pt; }
  section.question, table tr { break-inside: avoid; }
  .chart rect.bar { fill: #000; }
  .chart rect.track { fill: #fff; stroke: #000; stroke-width: 0.5; }
  .scroll { overflow: visible; }
}
)";

// Text escaped for HTML content and attribute values.
std::string esc(const std::string& text) {
  // One pass over the source means the ampersands of the entities just added are not escaped
  // again. Working by byte is fine for UTF-8, since the five characters are ASCII and cannot occur
  // inside a multi-byte sequence.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Two decimals for SVG lengths: 37.5 becomes "37.50".
std::string fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string title(const ReportData& r) {
  if (r.kind == ReportKind::user)
    return "User Report for \"" + r.uid + "\", " + r.typeword + " " + r.name;
  if (r.table == ReportTable::respondents) return "Respondents of " + r.typeword + " '" + r.name + "'";
  return "Report for " + r.typeword + " '" + r.name + "'";
}

// The bar chart of a tallied question's choices: per choice its label, its
// bar (clamped as the text report's bar) and its count and percentage as
// stored, damaged or not. The table under it holds the same numbers for
// screen readers, so the chart is hidden from them.
std::string chart(const QuestionData& q) {
  std::string out = "<div class=\"chart\" aria-hidden=\"true\">\n";
  for (const ChoiceData& c : q.choices) {
    out += "<div class=\"label\">" + std::string(1, c.letter) + ". " + esc(c.text) + "</div>\n";
    out += "<svg viewBox=\"0 0 " + std::to_string(barspan) + " 18\" preserveAspectRatio=\"none\">"
           "<rect class=\"track\" width=\"" + std::to_string(barspan) + "\" height=\"18\"/>"
           "<rect class=\"bar\" width=\"" + fixed(c.share * barspan) + "\" height=\"18\" data-percent=\"" +
           esc(c.percent) + "\"/></svg>\n";
    out += "<div class=\"value\">" + std::to_string(c.count) + " (" + esc(c.percent) + "%)</div>\n";
  }
  return out + "</div>\n";
}

// The data table of a tallied question, with the responses to choices
// without a text when there are any.
std::string choicetable(const QuestionData& q) {
  bool counted = q.total != 0;
  std::string out = "<table class=\"choices\">\n<thead><tr><th scope=\"col\">Choice</th>"
                    "<th scope=\"col\">Text</th>";
  if (counted) out += "<th scope=\"col\">Count</th><th scope=\"col\">Percent</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const ChoiceData& c : q.choices) {
    out += "<tr><td>" + std::string(1, c.letter) + "</td><td class=\"text\">" + esc(c.text) + "</td>";
    if (counted)
      out += "<td class=\"num\">" + std::to_string(c.count) + "</td><td class=\"num\">" + esc(c.percent) +
             "%</td>";
    out += "</tr>\n";
  }
  if (counted && q.unlisted.count != 0)
    out += "<tr class=\"unlisted\"><td></td><td>(choices without a text)</td><td class=\"num\">" +
           std::to_string(q.unlisted.count) + "</td><td class=\"num\">" + esc(q.unlisted.percent) + "%</td></tr>\n";
  return out + "</tbody>\n</table>\n";
}

class HtmlWriter : public ReportWriter {
 public:
  explicit HtmlWriter(FILE* out) : out(out) {}

  void begin(const ReportData& header) override {
    r = header;
    std::string t = esc(title(r));
    write("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
          t + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n<main>\n<h1>" + t + "</h1>\n" +
          "<p class=\"meta\">Generated <time datetime=\"" + esc(r.generated) + "\">" + esc(r.generated) +
          "</time></p>\n");
  }

  void question(const QuestionData& q) override {
    if (r.table == ReportTable::respondents) {
      columns.push_back(q.number);
      if (columns.size() == 1) write("<section class=\"columns\">\n<h2>Questions</h2>\n<dl>\n");
      write("<dt>Question #" + std::to_string(q.number) + "</dt><dd class=\"qtext\">" + esc(q.text) + "</dd>\n");
      return;
    }
    std::string id = "q" + std::to_string(q.number);
    std::string s = "<section class=\"question\" aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id +
                    "\">Question #" + std::to_string(q.number);
    if (q.tallied && r.typeword == "Poll")
      s += " (" + std::to_string(q.total) + " response" + (q.total == 1 ? "" : "s") + ")";
    s += "</h2>\n<p class=\"qtext\">" + esc(q.text) + "</p>\n";
    if (q.tallied) {
      if (q.total != 0) s += chart(q);
      s += choicetable(q);
    }
    write(s + "</section>\n");
  }

  void answer(const AnswerData& a) override {
    opentable();
    std::string s = "<tr>";
    if (r.kind == ReportKind::questionnaire) s += "<td>" + esc(a.uid) + "</td>";
    write(s + "<td class=\"num\">" + std::to_string(a.number) + "</td><td class=\"text\">" + esc(a.question) +
          "</td><td class=\"text\">" + esc(a.answer) + "</td></tr>\n");
  }

  void respondent(const RespondentData& x) override {
    opentable();
    std::string s = "<tr><th scope=\"row\">" + esc(x.uid) + "</th>";
    for (const CellData& c : x.cells) s += "<td class=\"text\">" + esc(c.letters.empty() ? c.answer : c.letters) + "</td>";
    write(s + "</tr>\n");
  }

  void end() override {
    if (r.kind != ReportKind::poll || r.table == ReportTable::respondents) opentable();
    if (opened) write("</tbody>\n</table>\n</div>\n</section>\n");
    write("</main>\n</body>\n</html>\n");
  }

 private:
  void write(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); }

  // The answers' or respondents' table up to its body, once.
  void opentable() {
    if (opened) return;
    opened = true;
    std::string s;
    if (r.table == ReportTable::respondents) {
      if (!columns.empty()) s = "</dl>\n</section>\n";
      s += "<section class=\"respondents\">\n<h2 id=\"respondents\">Respondents</h2>\n"
          "<div class=\"scroll\" role=\"region\" aria-labelledby=\"respondents\" tabindex=\"0\">\n"
          "<table class=\"respondents\">\n<thead><tr><th scope=\"col\">User-ID</th>";
      for (int n : columns) s += "<th scope=\"col\">Question #" + std::to_string(n) + "</th>";
    } else {
      s = "<section class=\"answers\">\n<h2 id=\"answers\">Answers</h2>\n"
          "<div class=\"scroll\" role=\"region\" aria-labelledby=\"answers\" tabindex=\"0\">\n"
          "<table class=\"answers\">\n<thead><tr>";
      if (r.kind == ReportKind::questionnaire) s += "<th scope=\"col\">User-ID</th>";
      s += "<th scope=\"col\">Question</th><th scope=\"col\">Question text</th><th scope=\"col\">Answer</th>";
    }
    write(s + "</tr></thead>\n<tbody>\n");
  }

  FILE* out;
  ReportData r;
  std::vector<int> columns;  // the respondents table's question numbers
  bool opened = false;
};

}  // namespace

std::unique_ptr<ReportWriter> htmlwriter(FILE* out) { return std::make_unique<HtmlWriter>(out); }
