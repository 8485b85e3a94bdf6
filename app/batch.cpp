// The command-line grammar, User-ID normalisation, the batch report
// destination and the three batch runs.
#include "app/batch.h"
#include "platform/dosfile.h"

#include <cerrno>
#include <cstring>

#include "app/appstate.h"
#include "app/images.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "platform/localetext.h"
#include "platform/pc.h"
#include "platform/printer.h"
#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "screen/console.h"
#include "screen/window.h"
#include "support/devices.h"
#include "support/keyboard.h"
#include "support/text.h"

namespace {

// The pause after a batch report, in milliseconds; benchmark builds set
// RODAZIR_BENCH_NO_PAUSE so that timings hold only the report itself.
#ifdef RODAZIR_BENCH_NO_PAUSE
constexpr uint16_t endpause = 0;
#else
constexpr uint16_t endpause = 500;
#endif

// The white space of the C library's isspace in the "C" locale.
int iswhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// 1 when the text holds no upper-case or no lower-case ASCII letter.
int singlecase(const char* s) {
  int up = 0, low = 0;
  for (; *s; s++) {
    if (*s >= 'A' && *s <= 'Z') up = 1;
    if (*s >= 'a' && *s <= 'z') low = 1;
  }
  return !(up && low);
}

// A word of the User-ID or name section (size the field's buffer size).
void textword(char* text, int size, int* mark, const char* word) {
  size_t len = strlen(word);
  if (!*mark && len < size_t(size)) {
    copyz(text, word, uint16_t(size));
    *mark = 1;
    return;
  }
  if (strlen(text) + 1 + len <= size_t(size - 1)) {
    strcat(text, " ");
    strcat(text, word);
  }
}

// A word of the output option section; a word of a file option dropped for
// its length is remembered in longfile (the file asked for cannot be written).
void optionword(char* option, int* mark, int16_t* longfile, const char* word) {
  size_t len = strlen(word);
  if (!*mark) {
    *mark = 1;
    if (len == 0) copyz(option, "s", optsize);
    else if (len < size_t(optsize)) copyz(option, word, optsize);
    else if (asciiupper(word[0]) == 'F') *longfile = 1;
    return;
  }
  if (strlen(option) + len < size_t(optsize)) strcat(option, word);
  else if (asciiupper(option[0]) == 'F') *longfile = 1;
}

// Looks up the definition of a 26-byte name by key 0 into the definition
// buffer; 1 when it exists and is not hidden.
int visibledef(const char* name) {
  char key[namesize];
  copypad(key, name, namesize);
  rfuse(deffile);
  if (!rfobtain(defrec, key, 0, recmgr::opgetequal, 0)) return 0;
  defrec->name[namesize - 1] = 0;
  return ishidden(defrec) ? 0 : 1;
}

// Why the last batch report was not produced (result batchdone while it is).
BatchFailure failure;

// Records why the report is not produced; returns the result.
int16_t failed(int16_t result) {
  failure.result = result;
  return result;
}

// Opens the report file named in the option; the file notice and the screen
// only when it is a device, one of the record files, or cannot be opened.
void batchfile(const char* name) {
  // No name is left after /f when the name began with a slash, which starts
  // another section of the command line.
  failure.reason = refusednoname;
  FILE* fp = *name ? openreport(name, &failure.reason) : nullptr;
  if (!fp) {
    failure.file = platform::cp437locale(name, false);
    failed(batchnofile);
    imgwindow(image2, 44, 4, 76, 7, 22, 9);
    waitms(500);
    return;
  }
  reportto(fp, name);
}

// The printer notice, to stay on the screen after the program ends.
void printernotice() {
  imgwindow(image2, 44, 0, 76, 3, 19, 7);
  platform::lastingto(2);
}

// The printer as the report stream; 0 with the printer notice when it cannot
// be opened.
int16_t batchprinter() {
  rout.lines = 0;
  rout.count = -1;
  FILE* fp = ropen("PRN");
  if (!fp) {
    printernotice();
    return 0;
  }
  reportto(fp, nullptr);
  return 1;
}

// One batch run of the slash command line: lookups, destination, report.
int16_t batchrun(char kind, BatchArgs* args) {
  args->option[0] = asciiupper(args->option[0]);
  int16_t found = batchfind(kind, args->uid, args->name);
  if (found != batchdone) return found;
  if (!batchdest(args->option)) return batchnoprint();
  if (args->longfile) {
    failure.reason = ENAMETOOLONG;
    failure.file.clear();
    failed(batchnofile);
  }
  batchreport(kind, endpause);
  batchprinted(1);
  return failure.result;
}

}  // namespace

void normuid(char* uid) {
  uid[uidsize - 1] = 0;
  size_t len = strlen(uid);
  while (len > 0 && iswhite(uid[len - 1])) uid[--len] = 0;
  if (singlecase(uid)) {
    int mark = 1;
    for (char* p = uid; *p; p++) {
      if (*p == ' ') mark = 1;
      else if (mark) *p = asciiupper(*p), mark = 0;
      else *p = asciilower(*p);
    }
  }
  std::memset(uid + len, 0, uidsize - len);
}

// Section grammar: a token starting with "/" opens the next section; the
// rest of each token is one word of the current section.
void gatherargs(BatchArgs* args, int argc, char** argv, int first, int withuid) {
  int section = 0;
  int mark = 0;
  for (int i = first; i < argc; i++) {
    char token[tokensize];
    copypad(token, argv[i], tokensize);
    const char* word = token;
    if (token[0] == '/') {
      word++;
      section++;
      mark = 0;
    }
    int field = withuid ? section : section + 1;  // 0 User-ID, 1 name, 2 option
    if (field == 0) textword(args->uid, uidsize, &mark, word);
    else if (field == 1) textword(args->name, namesize, &mark, word);
    else if (field == 2) optionword(args->option, &mark, &args->longfile, word);
  }
}

// Report destination from the option's first letter (F file, P printer,
// S screen); 0 when the printer could not be opened.
int16_t batchdest(char* option) {
  option[0] = asciiupper(option[0]);
  switch (option[0]) {
    case 'F':
      batchfile(option + 1);
      return 1;
    case 'P':
      return batchprinter();
    case 'S':
      rout.filename[0] = 0;
      rout.lines = 17;
      rout.count = -1;
      rout.tofile = 0;
      return 1;
    default:
      return 1;
  }
}

BatchFailure& batchfailure() { return failure; }

int16_t batchnoprint() {
  const platform::PrinterFailure& pf = platform::printerfailure();
  failure.queue = pf.queue;
  failure.spooler = pf.reason;
  return failed(batchnoprinter);
}

int16_t batchprinted(int16_t notice) {
  if (platform::isprinterstream(rout.stream)) rclose();
  if (!rprinterlost()) return batchdone;
  if (notice) printernotice();
  return batchnoprint();
}

void lookupform(char* uid, char* name) {
  for (char* p = name; *p; p++) *p = asciiupper(*p);
  if (uid) normuid(uid);
}

std::string lookupname(std::string name) {
  name.push_back(0);
  lookupform(nullptr, name.data());
  name.pop_back();
  return name;
}

std::string typedwords(const std::string& text) {
  std::string out;
  bool gap = false;
  for (char c : text) {
    if (iswhite(c)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += ' ';
    gap = false;
    out += c;
  }
  return out;
}

// A device, a record file or the error log is refused before anything is opened.
FILE* openreport(const char* name, int* reason, bool binary) {
  int device = isdevice(name);
  int kept = device ? 0 : isrecordfile(name);
  *reason = device ? refuseddevice : kept == 2 ? refusedlog : kept ? refusedrecord : 0;
  if (*reason) return nullptr;
  FILE* fp = ropenfile(name, binary);
  if (!fp) *reason = errno;
  return fp;
}

// The stream, the date line and the name for a file; the stream alone for
// the printer.
void reportto(FILE* fp, const char* name) {
  rsetstream(fp);
  if (name) {
    rstamp();
    copyz(rout.filename, name, sizeof rout.filename);
  }
  rout.tofile = 1;
}

// The lookups of the three reports: completion (user report only), then a
// visible definition.
int16_t batchfind(char kind, char* uid, char* name) {
  failure = BatchFailure{};
  lookupform(kind == 'u' ? uid : nullptr, name);
  failure.name = name;
  if (kind != 'u') return visibledef(name) ? int16_t(batchdone) : failed(batchnoname);
  failure.uid = uid;
  char key[complen];
  copypad(key, uid, uidsize);
  copypad(key + uidsize, name, namesize);
  rfuse(compfile);
  if (!rfobtain(comprec, key, 0, recmgr::opgetequal, 0)) return failed(visibledef(name) ? batchnotdone : batchnoname);
  comprec->uid[uidsize - 1] = 0;
  comprec->name[namesize - 1] = 0;
  copypad(uidtext, uid, uidsize);
  return visibledef(comprec->name) ? int16_t(batchdone) : failed(batchnoname);
}

// No terminal sees a headless run: the report window's lines are held by the
// console and drawn once, before anything shows or reads the screen.
void batchreport(char kind, uint16_t pausems) {
  consolehold(platform::headless());
  if (kind == 'u') userreport(0);
  else if (kind == 'p') pollreport(0);
  else questreport(0);
  consolehold(0);
  waitms(pausems);
}

// The interactive view's prompts need a screen to go back to at the end: the
// start screen stands in for the device dialog's backdrop.
void screenreport(char kind) {
  std::memcpy(devscreen, startscreen, sizeof devscreen);
  if (kind == 'u') userreport(1);
  else if (kind == 'p') pollreport(1);
  else questreport(1);
}

int16_t batchuser(BatchArgs* args) { return batchrun('u', args); }

// The poll summary report of a visible definition.
int16_t batchpoll(BatchArgs* args) { return batchrun('p', args); }

// The questionnaire summary report of a visible definition.
int16_t batchquest(BatchArgs* args) { return batchrun('q', args); }
