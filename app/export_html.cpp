// The report as one self-contained HTML page: each tallied question with a
// horizontal bar chart in inline SVG (count and percentage beside each bar)
// and a data table under it, the answers as a table. No script, no external
// resource; a print style sheet.
#include <algorithm>
#include <cstdio>

#include "app/exports.h"

namespace {

constexpr int labelmin = 160, labelmax = 480;  // SVG units left of the bars
constexpr int labelchar = 7;                   // about one character of 13px text
constexpr int barspan = 300;     // a bar of 100 %
// Each bar is 18 units high, so a row of 24 leaves a gap of 6 before the next one.
constexpr int rowheight = 24;

// Pasted unescaped into the style element by renderhtml. The class names here must match those
// written by chart, choicetable, question and answertable, or the markup loses its styling. In
// print the bars turn black and the tracks get an outline.
constexpr const char* style = R"(
body { font-family: system-ui, sans-serif; margin: 2em auto; max-width: 52em; color: #1a1a1a; background: #fff; }
h1 { font-size: 1.5em; } h2 { font-size: 1.15em; margin-top: 2em; }
.meta { color: #555; }
.qtext { white-space: pre-line; }
svg.chart { display: block; max-width: 100%; height: auto; }
svg.chart text { font: 13px system-ui, sans-serif; fill: #1a1a1a; }
svg.chart rect.track { fill: #eceff3; }
svg.chart rect.bar { fill: #1f5fa8; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border: 1px solid #c8ccd2; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
td.text { white-space: pre-line; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; }
  section.question, table tr { break-inside: avoid; }
  svg.chart rect.bar { fill: #000; }
  svg.chart rect.track { fill: #fff; stroke: #000; stroke-width: 0.5; }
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

// Returns raw text, names and User-ID included; the caller has to escape it before it goes into
// the page.
std::string title(const ReportData& r) {
  if (r.kind == ReportKind::user)
    return "User Report for \"" + r.uid + "\", " + r.typeword + " " + r.name;
  return "Report for " + r.typeword + " '" + r.name + "'";
}

// Characters of UTF-8 text (continuation bytes not counted).
int characters(const std::string& text) {
  int n = 0;
  // Continuation bytes have the form 10xxxxxx, so only the first byte of a sequence adds to n: the
  // bytes C3 A9 count as one character.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The bar chart of a tallied question's choices: the labels' column as wide
// as the longest label needs, within limits.
void chart(std::string& out, const QuestionData& q, const std::string& id) {
  int longest = 0;
  // The 3 extra characters are the letter, the full stop and the blank that the label puts before
  // the text.
  for (const ChoiceData& c : q.choices) longest = std::max(longest, characters(c.text) + 3);
  // A longest text of 30 characters gives 33 * 7 + 16 = 247 units; one of 10 gives 107 and is
  // raised to 160; one of 80 gives 597 and is cut to 480.
  int labelwidth = std::clamp(longest * labelchar + 16, labelmin, labelmax);
  // The 8 units are the margin of 4 above the first row, where y starts, and as much below the
  // last: three choices give 80.
  int height = rowheight * static_cast<int>(q.choices.size()) + 8;
  // The last 120 units hold the count and percentage, which start 8 units right of the track.
  int width = labelwidth + barspan + 120;
  out += "<svg class=\"chart\" role=\"img\" aria-labelledby=\"" + id + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
         std::to_string(width) + " " + std::to_string(height) + "\">\n";
  int y = 4;
  for (const ChoiceData& c : q.choices) {
    // SVG places text by its baseline, so it goes 15 units down to line up with the 18-unit bar.
    std::string ys = std::to_string(y), ty = std::to_string(y + 15);
    std::string label = std::string(1, c.letter) + ". " + c.text;
    out += "<text x=\"0\" y=\"" + ty + "\">" + esc(label) + "</text>\n";
    out += "<rect class=\"track\" x=\"" + std::to_string(labelwidth) + "\" y=\"" + ys +
           "\" width=\"" + std::to_string(barspan) + "\" height=\"18\"/>\n";
    // Drawn after the track because later SVG elements paint over earlier ones. The share is a
    // fraction of 1: 0.25 gives a width of 75.00.
    out += "<rect class=\"bar\" x=\"" + std::to_string(labelwidth) + "\" y=\"" + ys + "\" width=\"" +
           fixed(c.share * barspan) + "\" height=\"18\" data-percent=\"" + esc(c.percent) + "\"/>\n";
    out += "<text x=\"" + std::to_string(labelwidth + barspan + 8) + "\" y=\"" + ty + "\">" +
           std::to_string(c.count) + " (" + esc(c.percent) + "%)</text>\n";
    y += rowheight;
  }
  out += "</svg>\n";
}

// The data table of a tallied question.
void choicetable(std::string& out, const QuestionData& q) {
  // Header and rows must both follow this flag, or the columns stop matching.
  bool counted = q.total != 0;
  out += "<table class=\"choices\">\n<thead><tr><th scope=\"col\">Choice</th><th scope=\"col\">Text</th>";
  if (counted) out += "<th scope=\"col\">Count</th><th scope=\"col\">Percent</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const ChoiceData& c : q.choices) {
    out += "<tr><td>" + std::string(1, c.letter) + "</td><td class=\"text\">" + esc(c.text) + "</td>";
    if (counted)
      out += "<td class=\"num\">" + std::to_string(c.count) + "</td><td class=\"num\">" + esc(c.percent) +
             "%</td>";
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

void question(std::string& out, const ReportData& r, const QuestionData& q) {
  // Heading id that the chart's aria-labelledby points to, so question numbers have to be unique
  // within the page.
  std::string id = "q" + std::to_string(q.number);
  out += "<section class=\"question\">\n<h2 id=\"" + id + "\">Question #" + std::to_string(q.number);
  if (q.tallied && r.typeword == "Poll")
    out += " (" + std::to_string(q.total) + " response" + (q.total == 1 ? "" : "s") + ")";
  out += "</h2>\n<p class=\"qtext\">" + esc(q.text) + "</p>\n";
  if (q.tallied) {
    // Without responses there is no chart, but the table still lists the choices.
    if (q.total != 0) chart(out, q, id);
    choicetable(out, q);
  }
  out += "</section>\n";
}

void answertable(std::string& out, const ReportData& r) {
  // A user report names its one user in the title, so the column would only repeat it.
  bool withuid = r.kind == ReportKind::questionnaire;
  out += "<section class=\"answers\">\n<h2>Answers</h2>\n<table class=\"answers\">\n<thead><tr>";
  if (withuid) out += "<th scope=\"col\">User-ID</th>";
  out += "<th scope=\"col\">Question</th><th scope=\"col\">Question text</th><th scope=\"col\">Answer</th></tr></thead>\n<tbody>\n";
  for (const AnswerData& a : r.answers) {
    out += "<tr>";
    if (withuid) out += "<td>" + esc(a.uid) + "</td>";
    out += "<td class=\"num\">" + std::to_string(a.number) + "</td><td class=\"text\">" + esc(a.question) +
           "</td><td class=\"text\">" + esc(a.answer) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n</section>\n";
}

}  // namespace

std::string renderhtml(const ReportData& r) {
  // Escaped once here, then used in both the title element and the heading.
  std::string t = esc(title(r));
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                    t + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" + t + "</h1>\n" +
                    "<p class=\"meta\">Generated <time datetime=\"" + esc(r.generated) + "\">" +
                    esc(r.generated) + "</time></p>\n";
  for (const QuestionData& q : r.questions) question(out, r, q);
  if (r.kind != ReportKind::poll) answertable(out, r);
  out += "</body>\n</html>\n";
  return out;
}
