// Running the Linux command line: usage errors, help and version, the data
// folder, the report destination, the reports through the batch path, and
// the name lists.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/cli.h"
#include "app/cliexport.h"
#include "app/reportout.h"
#include "platform/headless.h"
#include "platform/localetext.h"
#include "platform/pager.h"
#include "platform/printer.h"
#include "platform/textstream.h"
#include "platform/pc.h"
#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "support/text.h"
#include "termtext/visible.h"

namespace {

// A usage error: its line and the hint, status 2.
int usageerror(const std::string& message) {
  std::fprintf(stderr, "rodazir: %s\nTry 'rodazir --help'.\n", message.c_str());
  return 2;
}

// Text to standard output; status 1 with a message when it cannot be written.
int putout(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "rodazir: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// The report file's path as it reads from the folder the program was started
// in; fails (false, errno set) when a relative path cannot be made absolute.
bool absolutepath(std::string& path) {
  if (path == "-" || path.empty() || path[0] == '/') return true;
  std::vector<char> cwd(4096);
  while (!getcwd(cwd.data(), cwd.size())) {
    if (errno != ERANGE) return false;
    cwd.resize(cwd.size() * 2);
  }
  path = std::string(cwd.data()) + "/" + path;
  return true;
}

// An argument converted to CP437.
std::string cp437of(const std::string& arg) {
  std::vector<char> buf(arg.begin(), arg.end());
  buf.push_back(0);
  platform::argcp437(buf.data());
  return buf.data();
}

// The CP437 form of an argument in a zero-filled field of size bytes; false
// when it does not fit.
bool fieldtext(char* field, int size, const std::string& cp437) {
  std::memset(field, 0, size_t(size));
  if (cp437.size() >= size_t(size)) return false;
  std::memcpy(field, cp437.data(), cp437.size());
  return true;
}

}  // namespace

int clitexts(const std::string& uidarg, const std::string& namearg, char* uid, char* name) {
  int fits = 0;
  if (fieldtext(uid, uidsize, typedwords(cp437of(uidarg)))) fits |= clifitsuid;
  if (fieldtext(name, namesize, typedwords(cp437of(namearg)))) fits |= clifitsname;
  lookupform(fits & clifitsuid ? uid : nullptr, name);
  return fits;
}

namespace {

// The lookups of the report kind; a name or User-ID too long for its field
// is one that is not there.
int16_t findreport(char kind, const CliRequest& rq) {
  char uid[uidsize], name[namesize];
  BatchFailure& f = batchfailure();
  int fits = clitexts(rq.uid, rq.name, uid, name);
  if (!(fits & clifitsname)) {
    f = BatchFailure{};
    f.name = lookupname(typedwords(cp437of(rq.name)));  // shown as it is looked up
    return f.result = batchnoname;
  }
  if (kind == 'u' && !(fits & clifitsuid)) {
    int16_t r = batchfind('p', uid, name);  // the name alone decides the message
    if (r != batchdone) return r;
    f.uid = typedwords(cp437of(rq.uid));
    return f.result = batchnotdone;
  }
  return batchfind(kind, uid, name);
}

// The report file or standard output ("-"), opened as text (CR LF line
// ends) or binary; null with the failure recorded.
FILE* openoutput(const CliRequest& rq, const std::string& path, bool binary) {
  BatchFailure& f = batchfailure();
  FILE* fp = nullptr;
  if (path == "-") {
    int fd = dup(1);
    fp = fd < 0 ? nullptr : platform::outputstream(fd, !binary);
    if (!fp) f.reason = errno;
  } else {
    fp = openreport(path.c_str(), &f.reason, binary);
  }
  if (!fp) {
    f.file = rq.file;
    f.result = batchnofile;
  }
  return fp;
}

// Sets the report destination; batchdone, or the failure recorded.
int16_t destination(const CliRequest& rq, const std::string& path) {
  BatchFailure& f = batchfailure();
  if (rq.output == CliRequest::toscreen) {
    char option[] = "S";
    batchdest(option);
    return batchdone;
  }
  rout.lines = 0;
  rout.count = -1;
  if (rq.output == CliRequest::toprinter) {
    using platform::PrintForm;
    PrintForm form = !rq.encodinggiven ? PrintForm::byqueue : rq.encoding == "utf-8" ? PrintForm::utf8 : PrintForm::board;
    platform::printerchoice(rq.queue, form);
    FILE* fp = ropen("PRN");
    if (!fp) return batchnoprint();
    reportto(fp, nullptr);
    return batchdone;
  }
  if (path == "-" && isatty(1)) {
    // The report's bytes (code page 437, texts from the record files) are
    // data, not for a terminal to act on: --screen shows the report there.
    f.file = rq.file;
    f.reason = refusedterminal;
    return f.result = batchnofile;
  }
  FILE* fp = openoutput(rq, path, false);
  if (!fp) return batchnofile;
  reportto(fp, path == "-" ? "(standard output)" : path.c_str());
  return batchdone;
}

// The names of one list, each in the locale's encoding on a line of its own.
std::string names(const std::string& listed) {
  std::string out;
  if (listed == "users") {
    std::string last;
    bool any = false;
    rfuse(compfile);
    for (int more = rfobtain(comprec, nullptr, 0, recmgr::opgetfirst, 0); more;
         more = rfobtain(comprec, nullptr, 0, recmgr::opgetnext, 0)) {
      comprec->uid[uidsize - 1] = 0;
      if (any && last == comprec->uid) continue;
      any = true;
      last = comprec->uid;
      out += platform::cp437locale(last, true) + "\n";
    }
    return out;
  }
  int16_t type = listed == "polls" ? 1 : 2;
  rfuse(deffile);
  for (int more = rfobtain(defrec, nullptr, 0, recmgr::opgetfirst, 0); more;
       more = rfobtain(defrec, nullptr, 0, recmgr::opgetnext, 0)) {
    defrec->name[namesize - 1] = 0;
    if (!ishidden(defrec) && defrec->type == type)
      out += platform::cp437locale(defrec->name, true) + "\n";
  }
  return out;
}

// The display for a run: the terminal or headless one for the screen; for a
// file, standard output or the printer the headless one, reading no keys and
// leaving nothing on the screen to print at exit (the fatal path still
// prints its box on standard error).
void startdisplay(bool screen) {
  if (screen) {
    platform::start(0, nullptr);
    return;
  }
  platform::startheadless();
  platform::lastingto(0);
}

}  // namespace

// Help, version and usage errors need no display; a report or a list starts
// one in the data folder, like the slash command line.
int climain(int argc, char** argv) {
  CliRequest rq = cliparse(argc, argv);
  if (!rq.error.empty()) return usageerror(rq.error);
  if (rq.command == CliRequest::help) return putout(clihelp());
  if (rq.command == CliRequest::version) return putout(cliversion());
  std::string path = rq.file;
  if (rq.output == CliRequest::tofile && path == "-" && fcntl(1, F_GETFD) == -1) {
    // Standard output closed: the number would go to the next file opened.
    std::fprintf(stderr, "rodazir: cannot write to standard output: %s\n", std::strerror(EBADF));
    return 1;
  }
  if (rq.output == CliRequest::tofile && !absolutepath(path)) {
    std::fprintf(stderr, "rodazir: cannot find the current folder: %s\n", std::strerror(errno));
    return 1;
  }
  if (!rq.data.empty() && chdir(rq.data.c_str()) != 0) {
    std::fprintf(stderr, "rodazir: cannot use the data folder \"%s\": %s\n",
                 termtext::visible(rq.data).c_str(), std::strerror(errno));
    return 1;
  }
  bool list = rq.command == CliRequest::list;
  startdisplay(!list && rq.output == CliRequest::toscreen);
  appstart();
  openall();
  if (list) {
    std::string text = names(rq.listed);
    closeall();
    platform::finish();
    return putout(text);
  }
  char kind = rq.command == CliRequest::poll ? 'p' : rq.command == CliRequest::user ? 'u' : 'q';
  // The board's own bytes; the printer's stream converts them for its queue.
  bool board = rq.format == "text" && (rq.encoding == "cp437" || rq.output == CliRequest::toprinter);
  int paged = 0;
  if (findreport(kind, rq) == batchdone) {
    if (!board && rq.standard && isatty(1)) {
      paged = platform::page(clitext(kind, rq, "(standard output)"));
    } else if (!board) {
      if (FILE* fp = openoutput(rq, path, true)) cliexport(kind, rq, fp, path == "-" ? "(standard output)" : path);
    } else if (destination(rq, path) == batchdone) {
      // Without a terminal display the window is seen by no one: no prompt
      // waits for keys there.
      if (rq.output == CliRequest::toscreen && !platform::headless()) screenreport(kind);
      else batchreport(kind, 0);
      batchprinted(0);
    }
  }
  endscreen(0);
  closeall();
  int status = batchexit();
  return status ? status : paged;
}
