// exportdump DIR: writes the demo record files and a set of hostile ones
// (DIR/hostile: texts hostile to each format, texts that begin like
// spreadsheet formulas, damaged tallies) and beside them every rendering of a
// few of their reports and respondents tables,
// for the checks that read them with other programs (CSV and JSON readers,
// the browser).
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "app/exports.h"
#include "platform/headless.h"
#include "tests/app/export_fixture.h"
#include "tools/mkdemo/demodata.h"

namespace {

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void all(const std::string& out, const std::string& stem, const ReportData& r) {
  write(out + "/" + stem + ".csv", rendercsv(r, r.table));
  write(out + "/" + stem + ".json", renderjson(r));
  write(out + "/" + stem + ".html", renderhtml(r));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: exportdump DIR\n");
    return 2;
  }
  platform::startheadless();
  std::string out = argv[1];
  std::string demo = out + "/demo", hostile = out + "/hostile";
  mkdir(demo.c_str(), 0755);
  mkdir(hostile.c_str(), 0755);
  export_fixture::open(demo, mkdemo::demodata());
  all(out, "poll", export_fixture::summary("FAVORITE COLOR", false));
  ReportData quest = export_fixture::summary("NEW USER QUESTIONNAIRE", true);
  all(out, "quest", quest);
  write(out + "/quest_answers.csv", rendercsv(quest, ReportTable::answers));
  all(out, "user", export_fixture::user("John Doe", "FAVORITE COLOR"));
  all(out, "poll_respondents", export_fixture::respondents("FAVORITE COLOR"));
  all(out, "quest_respondents", export_fixture::respondents("NEW USER QUESTIONNAIRE"));
  export_fixture::close();
  export_fixture::open(hostile, export_fixture::hostile());
  all(out, "hostile_poll", export_fixture::summary(export_fixture::hostilepoll, false));
  all(out, "hostile_quest", export_fixture::summary(export_fixture::hostilequest, true));
  all(out, "hostile_user", export_fixture::user(export_fixture::hostileuid, export_fixture::hostilequest));
  ReportData formula = export_fixture::summary(export_fixture::formulapoll, false);
  all(out, "formula_poll", formula);
  write(out + "/formula_poll_raw.csv", rendercsv(formula, ReportTable::summary, CsvTexts::raw));
  all(out, "formula_respondents", export_fixture::respondents(export_fixture::formulapoll));
  all(out, "damaged_poll", export_fixture::summary(export_fixture::damagedpoll, false));
  export_fixture::close();
  return 0;
}
