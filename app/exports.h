#pragma once
// Renderings of a report's data for use elsewhere: CSV (RFC 4180, UTF-8,
// CR LF), JSON (see docs/report-format.md and docs/report.schema.json) and
// a self-contained HTML page with bar charts (inline CSS and SVG, no script,
// no external resource). Every text is escaped for its format.
#include <string>

#include "app/reportdata.h"

// Which table a CSV of the questionnaire summary holds.
enum class CsvTable { summary, answers };

std::string rendercsv(const ReportData& report, CsvTable table = CsvTable::summary);
std::string renderjson(const ReportData& report);
std::string renderhtml(const ReportData& report);

// The version of the JSON document's layout (its "format" field).
constexpr int jsonformat = 1;
