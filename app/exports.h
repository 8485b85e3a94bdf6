#pragma once
// Renderings of a report's data for use elsewhere: CSV (RFC 4180, UTF-8,
// CR LF), JSON (see docs/report-format.md and docs/report.schema.json) and
// a self-contained HTML page with bar charts (inline CSS and SVG, no script,
// no external resource). Every text is escaped for its format. Each is a
// ReportWriter that writes to its stream as it is handed the report's items.
#include <cstdio>
#include <memory>
#include <string>

#include "app/reportdata.h"

// How a CSV holds stored texts: guarded (the default), so that a spreadsheet
// shows a text that begins like a formula as text; or raw, for programs.
enum class CsvTexts { guarded, raw };

// The writers of each format. table answers: the questionnaire summary's CSV
// as one row per answer (other formats and reports ignore it).
std::unique_ptr<ReportWriter> csvwriter(FILE* out, ReportTable table, CsvTexts texts);
std::unique_ptr<ReportWriter> jsonwriter(FILE* out);
std::unique_ptr<ReportWriter> htmlwriter(FILE* out);

// The same renderings of content kept in memory.
std::string rendercsv(const ReportData& report, ReportTable table = ReportTable::summary,
                      CsvTexts texts = CsvTexts::guarded);
std::string renderjson(const ReportData& report);
std::string renderhtml(const ReportData& report);

// A CSV field for a stored text: quoted when it holds a comma, a quote, CR or
// LF (quotes doubled); guarded, a text that begins with = + - @ TAB or CR
// gets a leading '.
std::string csvfield(const std::string& text, CsvTexts texts);

// The version of the JSON document's layout (its "format" field).
constexpr int jsonformat = 1;
