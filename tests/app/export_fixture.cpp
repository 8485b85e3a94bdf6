/*
 * Builds one small set of record data in memory, and writes a given set to disk, opens it and
 * collects report data from it for a test. A caller runs open(), then the collecting functions,
 * then close(). They share the program's global record buffers and the current directory, which
 * stays changed after close(). Each collecting function first loads its definition through
 * readdef(), since the collectors it calls take no name.
 */
#include "tests/app/export_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/appstate.h"
#include "app/batch.h"
#include "recfile/recfile.h"

namespace export_fixture {

const char* const hostilepoll = "\"Q\", <script>&amp; \x01\x82";
const char* const hostilequest = "A,B \"C\" <b>";
const char* const hostileuid = "O'Brien, \"Al\" <i>";
const char* const formulapoll = "=1+1";
const char* const formulauid = "-2+3";
const char* const damagedpoll = "DAMAGED";

pqdata::DataSet hostile() {
  pqdata::DataSet d;
  d.definitions = {{hostilepoll, 1, false}, {hostilequest, 2, false}};
  d.questions = {
      {hostilepoll, 0, 4, {"\"Yes\", sure", "<No>", "", "A & B", "\x1b[2J\x07", "\xDB\xB0 caf\x82"},
       "Line one, \"quoted\"\rLine two <tag> & more\r\x1b]0;T\x07"},
      {hostilequest, 0, 1, {}, "Name?\r<script>alert(1)</script>"},
      {hostilequest, 1, 7, {"x,y", "\"z\""}, "Pick, one"}};
  // Counts pair with choices by position, the 9 with the empty third one: the total is 17, and the
  // first choice has 3 of 17, 17.6 %.
  d.tallies = {{hostilepoll, {{0, {3, 1, 9, 2, 1, 1}}}}, {hostilequest, {{1, {1, 0}}}}};
  // Texts a spreadsheet would run as formulas, and a poll whose tallies are
  // damaged: counts 10 and -5 (a bar of 200 % and one below 0), and a
  // question whose 16-bit total wraps below 0.
  d.definitions.push_back({formulapoll, 1, false});
  d.definitions.push_back({damagedpoll, 1, false});
  d.questions.push_back({formulapoll, 0, 4, {"=1+1", "+1", "-2", "@SUM(A1)", "\tx", "=cmd|' /C calc'!A0", "plain"},
                         "=HYPERLINK(\"http://example.invalid\",\"x\")"});
  d.questions.push_back({damagedpoll, 0, 4,
                         {"Ten", "Minus five", "WIDE" + std::string(60, 'W')}, "Damaged counts"});
  d.questions.push_back({damagedpoll, 1, 4, {"Wrapped", "Also wrapped"}, "Wrapped total"});
  d.tallies.push_back({formulapoll, {{0, {1, 2, 3, 4, 5, 6, 7}}}});
  // 30000 + 30000 is 60000, which a signed 16-bit total holds as 60000 - 65536 = -5536.
  d.tallies.push_back({damagedpoll, {{0, {10, -5}}, {1, {30000, 30000}}}});
  d.completions = {{hostileuid, hostilepoll}, {hostileuid, hostilequest}, {formulauid, formulapoll},
                   {hostileuid, formulapoll}};

  d.answers = {{hostilequest, hostileuid, 0, "Al, \"the\" <b>bold</b>\rsecond line & \x01"},
               {hostilequest, hostileuid, 1, "A"},
               {hostilepoll, hostileuid, 0, "B"}};
  d.answers.push_back({formulapoll, formulauid, 0, "@SUM(A1)"});
  d.answers.push_back({formulapoll, hostileuid, 0, "=1+1"});
  return d;
}

void open(const std::string& dir, const pqdata::DataSet& data) {
  pqdata::build(dir, data);
  // Comes after build(), so that a relative dir still resolves from the old directory, and before
  // openall(), which is given no path.
  if (chdir(dir.c_str()) != 0) std::abort();
  appstart();
  openall();
}

void close() {
  closeall();
  for (void* buf : {(void*)comprec, (void*)defrec, (void*)questrec, (void*)ansrec}) free(buf);
  comprec = nullptr, defrec = nullptr, questrec = nullptr, ansrec = nullptr;
}

namespace {

// Reads the definition of name into the definition buffer.
bool readdef(const char* name) {
  char key[namesize] = {};
  // Copies at most namesize - 1 bytes, so a longer name is cut and the key still ends in a zero.
  std::strncpy(key, name, namesize - 1);
  rfuse(deffile);
  int found = rfobtain(defrec, key, 0, 5, 0);
  rfback();
  return found;
}

}  // namespace

ReportData summary(const char* name, bool questionnaire) {
  if (!readdef(name)) return {};
  ReportData r = collectsummary(questionnaire);
  // A constant time keeps the renderings equal from run to run, as the golden files need.
  r.generated = "2026-12-24T18:00:00";
  return r;
}

ReportData respondents(const char* name) {
  if (!readdef(name)) return {};
  ReportData r = collectrespondents();
  r.generated = "2026-12-24T18:00:00";
  return r;
}

ReportData user(const char* uid, const char* name) {
  if (!readdef(name)) return {};
  // Clears what an earlier record left and supplies the closing zero of both copies below. Needs
  // open() first, as close() leaves comprec null.
  std::memset(comprec, 0, sizeof *comprec);
  std::strncpy(comprec->uid, uid, uidsize - 1);
  std::strncpy(comprec->name, name, namesize - 1);
  ReportData r = collectuser();
  r.generated = "2026-12-24T18:00:00";
  return r;
}

}  // namespace export_fixture
