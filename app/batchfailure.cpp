// The message after exit of a batch report that was not produced, and the
// exit status that goes with it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/batch.h"
#include "platform/localetext.h"
#include "platform/pc.h"
#include "termtext/visible.h"

namespace {

constexpr size_t shownfile = 200;  // bytes of a report file name shown at most

// A CP437 text from a record or an argument, quoted, as the terminal may show it.
std::string quoted(const std::string& cp437) {
  return "\"" + termtext::visible(platform::cp437locale(cp437, false)) + "\"";
}

// A file name in the locale's encoding, quoted and cut when very long.
std::string quotedfile(const std::string& name) {
  if (name.size() <= shownfile) return "\"" + termtext::visible(name) + "\"";
  return "\"" + termtext::visible(name.substr(0, shownfile)) + "\"...";
}

// Why a report file was not opened.
std::string filereason(const BatchFailure& f) {
  if (f.reason == refuseddevice) return "it is a device or not a regular file";
  if (f.reason == refusedrecord) return "it is one of the record files";
  if (f.reason == refusedlog) return "it is the error log";
  if (f.reason == refusedterminal) return "it is a terminal (use --screen, or redirect it)";
  if (f.reason == refusednoname)
    return "no file name after /f (a word that starts with / begins another switch; "
           "a path from / goes with -o: see rodazir --help)";
  return std::strerror(f.reason);
}

}  // namespace

std::string failuremessage(const BatchFailure& f) {
  switch (f.result) {
    case batchnoname:
      return "rodazir: no poll or questionnaire named " + quoted(f.name) + "\n";
    case batchnotdone:
      return "rodazir: user " + quoted(f.uid) + " has not completed " + quoted(f.name) + "\n";
    case batchnofile:
      if (f.file.empty()) return "rodazir: cannot write the report: " + filereason(f) + "\n";
      return "rodazir: cannot write the report to " + quotedfile(f.file) + ": " + filereason(f) + "\n";
    case batchnoprinter:
      if (f.queue.empty()) return "rodazir: cannot print: " + f.spooler + "\n";
      return "rodazir: cannot print on \"" + termtext::visible(f.queue) + "\": " + f.spooler + "\n";
    default:
      return "";
  }
}

int batchexit() {
  platform::finish();
  const BatchFailure& f = batchfailure();
  if (f.result == batchdone) return 0;
  std::string line = failuremessage(f);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return 1;
}
