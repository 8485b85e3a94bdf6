#include "app/cliexport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/batch.h"
#include "app/exports.h"
#include "app/reportout.h"
#include "platform/cp437.h"
#include "support/text.h"

namespace {

// The text report as UTF-8 with LF line ends: written into memory in the
// code page, then each byte but the line feed turned into its character.
std::string utf8text(char kind, const std::string& name) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&bytes, &size);
  if (!mem) return {};
  reportto(mem, name.c_str());
  batchreport(kind, 0);
  rsetstream(nullptr);  // closes the memory stream: bytes and size are final
  std::string out;
  out.reserve(size + size / 4);
  size_t start = 0;
  for (size_t i = 0; i <= size; i++) {
    if (i < size && bytes[i] != '\n') continue;
    out += cp437utf8(bytes + start, int(i - start));
    if (i < size) out += '\n';
    start = i + 1;
  }
  free(bytes);
  return out;
}

// The writer of the request's format on fp.
std::unique_ptr<ReportWriter> writerfor(const CliRequest& rq, FILE* fp) {
  ReportTable table = rq.table == "answers"       ? ReportTable::answers
                      : rq.table == "respondents" ? ReportTable::respondents
                                                  : ReportTable::summary;
  if (rq.format == "csv") return csvwriter(fp, table, rq.rawcsv ? CsvTexts::raw : CsvTexts::guarded);
  if (rq.format == "json") return jsonwriter(fp);
  return htmlwriter(fp);
}

// Writes the report in a format other than text to fp while the report
// reads its records.
void streamto(char kind, const CliRequest& rq, FILE* fp) {
  std::unique_ptr<ReportWriter> w = writerfor(rq, fp);
  if (rq.table == "respondents") streamrespondents(*w);
  else if (kind == 'u') streamuser(*w);
  else streamsummary(kind == 'q', *w);
}

}  // namespace

void cliexport(char kind, const CliRequest& rq, FILE* fp, const std::string& shown) {
  std::string bytes = rq.format == "text" ? utf8text(kind, shown) : std::string();
  rsetstream(fp);
  copyz(rout.filename, shown.c_str(), sizeof rout.filename);
  if (rq.format == "text") std::fwrite(bytes.data(), 1, bytes.size(), fp);
  else streamto(kind, rq, fp);
  rout.tofile = 1;
  rflush();  // a failed write ends through the fatal path, naming the file
}
