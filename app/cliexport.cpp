#include "app/cliexport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/batch.h"
#include "app/exports.h"
#include "app/reportout.h"
#include "platform/cp437.h"
#include "platform/localetext.h"
#include "support/memory.h"
#include "support/text.h"

namespace {

// Where a converting stream writes, and in which characters.
struct Converted {
  FILE* out;
  bool locale;  // as this locale's terminal shows it, else UTF-8
};

// Writes the code page bytes it is given to the converted stream's FILE:
// each byte but the line feed becomes its character.
ssize_t convertwrite(void* cookie, const char* bytes, size_t size) {
  const Converted* c = static_cast<const Converted*>(cookie);
  size_t start = 0;
  for (size_t i = 0; i <= size; i++) {
    if (i < size && bytes[i] != '\n') continue;
    std::string text = c->locale ? platform::cp437shown(std::string_view(bytes + start, i - start))
                                 : cp437utf8(bytes + start, int(i - start));
    if (i < size) text += '\n';
    if (std::fwrite(text.data(), 1, text.size(), c->out) != text.size()) return -1;
    start = i + 1;
  }
  return ssize_t(size);
}

// The text report with LF line ends, UTF-8 or as this locale's terminal
// shows it (encoding "locale"), written to out as the report runs: the
// report writes the code page to a stream that converts it.
void reporttext(char kind, const std::string& name, const std::string& encoding, FILE* out) {
  Converted c{out, encoding == "locale"};
  cookie_io_functions_t io{nullptr, convertwrite, nullptr, nullptr};
  FILE* conv = fopencookie(&c, "w", io);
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

std::string clitext(char kind, const CliRequest& rq, const std::string& shown) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&bytes, &size);
  if (!mem) memfail();
  reporttext(kind, shown, rq.encoding, mem);
  std::fclose(mem);
  std::string out(bytes, size);
  std::free(bytes);
  return out;
}

void cliexport(char kind, const CliRequest& rq, FILE* fp, const std::string& shown) {
  if (rq.format == "text") reporttext(kind, shown, rq.encoding, fp);
  rsetstream(fp);
  copyz(rout.filename, shown.c_str(), sizeof rout.filename);
  if (rq.format != "text") streamto(kind, rq, fp);
  rout.tofile = 1;
  rflush();  // a failed write ends through the fatal path, naming the file
}
