// The renderings of content kept in memory: the content handed to a writer
// on a memory stream.
#include <cstdlib>

#include "app/exports.h"
#include "support/memory.h"

namespace {

std::string render(const ReportData& r, std::unique_ptr<ReportWriter> (*make)(FILE*)) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&bytes, &size);
  if (!mem) memfail();
  {
    std::unique_ptr<ReportWriter> w = make(mem);
    replay(r, *w);
  }
  std::fclose(mem);
  std::string out(bytes, size);
  std::free(bytes);
  return out;
}

ReportTable csvtable;
CsvTexts csvtexts;

std::unique_ptr<ReportWriter> csvmake(FILE* out) { return csvwriter(out, csvtable, csvtexts); }

}  // namespace

std::string rendercsv(const ReportData& r, ReportTable table, CsvTexts texts) {
  csvtable = table, csvtexts = texts;
  return render(r, csvmake);
}

std::string renderjson(const ReportData& r) { return render(r, jsonwriter); }

std::string renderhtml(const ReportData& r) { return render(r, htmlwriter); }
