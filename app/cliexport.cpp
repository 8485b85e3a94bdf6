#include "app/cliexport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/batch.h"
#include "app/exports.h"
#include "app/reportout.h"
#include "platform/cp437.h"
#include "support/memory.h"
#include "support/text.h"

namespace {

// Writes the code page bytes it is given to the FILE in cookie as UTF-8:
// each byte but the line feed becomes its character.
ssize_t utf8write(void* cookie, const char* bytes, size_t size) {
  FILE* out = static_cast<FILE*>(cookie);
  size_t start = 0;
  for (size_t i = 0; i <= size; i++) {
    if (i < size && bytes[i] != '\n') continue;
    std::string text = cp437utf8(bytes + start, int(i - start));
    if (i < size) text += '\n';
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return -1;
    start = i + 1;
  }
  return ssize_t(size);
}

// The text report as UTF-8 with LF line ends, written to out as the report
// runs: the report writes the code page to a stream that converts it.
void utf8text(char kind, const std::string& name, FILE* out) {
  cookie_io_functions_t io{nullptr, utf8write, nullptr, nullptr};
  FILE* conv = fopencookie(out, "w", io);
  if (!conv) memfail();
  reportto(conv, name.c_str());
  batchreport(kind, 0);
  rsetstream(nullptr);  // closes the converting stream: everything is in out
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
  if (rq.format == "text") utf8text(kind, shown, fp);
  rsetstream(fp);
  copyz(rout.filename, shown.c_str(), sizeof rout.filename);
  if (rq.format != "text") streamto(kind, rq, fp);
  rout.tofile = 1;
  rflush();  // a failed write ends through the fatal path, naming the file
}
