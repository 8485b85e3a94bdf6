#include "app/cliexport.h"

#include <cstdio>
#include <cstdlib>

#include "app/batch.h"
#include "app/exports.h"
#include "app/reportout.h"
#include "platform/cp437.h"
#include "platform/localetext.h"
#include "support/text.h"

namespace {

// The text report with LF line ends, UTF-8 or as this locale's terminal
// shows it (encoding "locale"): written into memory in the code page, then
// each byte but the line feed turned into its character.
std::string reporttext(char kind, const std::string& name, const std::string& encoding) {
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
    if (encoding == "locale") out += platform::cp437shown(std::string_view(bytes + start, i - start));
    else out += cp437utf8(bytes + start, int(i - start));
    if (i < size) out += '\n';
    start = i + 1;
  }
  free(bytes);
  return out;
}

// The rendering of the report in a format other than text.
std::string rendering(char kind, const CliRequest& rq) {
  ReportData data = kind == 'u' ? collectuser() : collectsummary(kind == 'q');
  if (rq.format == "csv") return rendercsv(data, rq.table == "answers" ? CsvTable::answers : CsvTable::summary);
  if (rq.format == "json") return renderjson(data);
  return renderhtml(data);
}

}  // namespace

std::string clitext(char kind, const CliRequest& rq, const std::string& shown) {
  return reporttext(kind, shown, rq.encoding);
}

void cliexport(char kind, const CliRequest& rq, FILE* fp, const std::string& shown) {
  std::string bytes = rq.format == "text" ? reporttext(kind, shown, rq.encoding) : rendering(kind, rq);
  rsetstream(fp);
  copyz(rout.filename, shown.c_str(), sizeof rout.filename);
  rout.tofile = 1;
  std::fwrite(bytes.data(), 1, bytes.size(), fp);
  rflush();  // a failed write ends through the fatal path, naming the file
}
