#pragma once
// Record files for the export tests: the demo data, or a small set whose
// every text is hostile to one format or another; opened as the program opens
// them, and the report data of one definition read from them.
#include <string>

#include "app/reportdata.h"
#include "tools/pqdata/pqdata.h"

namespace export_fixture {

// A poll and a questionnaire named with quotes, commas, markup, ampersands,
// CR, control bytes and PC glyphs, answered by a user named the same way.
pqdata::DataSet hostile();
extern const char* const hostilepoll;   // the poll's name (CP437)
extern const char* const hostilequest;  // the questionnaire's name (CP437)
extern const char* const hostileuid;    // the user's User-ID (CP437)
extern const char* const formulapoll;   // a poll whose texts begin like formulas
extern const char* const formulauid;    // a user of it named like a formula
extern const char* const damagedpoll;   // a poll with damaged tallies

// Writes data into dir, changes into it and opens the five files.
void open(const std::string& dir, const pqdata::DataSet& data);
// Closes the files again.
void close();

// The summary of a definition, or a user's report of it, with a fixed date.
ReportData summary(const char* name, bool questionnaire);
ReportData user(const char* uid, const char* name);
// The respondents table of a definition, with a fixed date.
ReportData respondents(const char* name);

}  // namespace export_fixture
