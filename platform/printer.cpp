// The printer: one job on a queue of the print spooler, through libcups. The
// queue is asked about first (does it exist, is it raw, stopped, accepting
// jobs), the report is streamed as the job's one document, and the close
// waits until the spooler reports the job completed or failed.
#include "platform/printer.h"

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/cupslib.h"
#include "termtext/visible.h"

namespace platform {

namespace {

constexpr const char* jobtitle = "rodazir report";
constexpr const char* rawmodel = "Local Raw Printer";  // cupsd's model of a queue without a driver
constexpr const char* rawformat = "application/vnd.cups-raw";
constexpr const char* textformat = "text/plain;charset=utf-8";
constexpr int connectms = 30000;  // to reach the queue's server

const CupsLib* cups = nullptr;  // loaded by the first printeropen
std::string chosenqueue;
PrintForm chosenform = PrintForm::byqueue;
PrinterFailure lastfailure;

// One open job.
struct Job {
  cups_dest_t* dest = nullptr;
  http_t* http = nullptr;
  cups_dinfo_t* info = nullptr;
  std::string queue, resource, uri;
  int id = 0;
  bool utf8 = false;   // the text in UTF-8 (else the board's bytes)
  bool crlf = false;   // board's bytes in text mode: CR LF line ends
  bool broken = false; // a write was not taken: the job is cancelled at close
  std::string out;     // one write, converted
  FILE* stream = nullptr;
  Job* next = nullptr;
};

Job* openjobs = nullptr;

// A text from the spooler, safe to show.
std::string shown(const char* text) { return termtext::visible(text ? text : ""); }

// Records the failure; returns false.
bool fail(const std::string& queue, const std::string& reason) {
  lastfailure = {queue, reason};
  return false;
}

// The spooler's message of the last request, as it may be shown.
std::string spoolersays() { return shown(cups->cupsLastErrorString()); }

// All values of a keyword attribute, comma-separated.
std::string keywords(ipp_t* response, const char* name) {
  std::string all;
  ipp_attribute_t* a = cups->ippFindAttribute(response, name, IPP_TAG_KEYWORD);
  for (int i = 0; a && i < cups->ippGetCount(a); i++) all += (i ? "," : "") + shown(cups->ippGetString(a, i, nullptr));
  return all;
}

// A message text attribute, or "".
std::string message(ipp_t* response, const char* name) {
  ipp_attribute_t* a = cups->ippFindAttribute(response, name, IPP_TAG_TEXT);
  return a ? shown(cups->ippGetString(a, 0, nullptr)) : "";
}

// The state message of the spooler, or else its reason keywords.
std::string why(ipp_t* response, const char* messagename, const char* reasonsname) {
  std::string text = message(response, messagename);
  std::string reasons = keywords(response, reasonsname);
  if (text.empty()) return reasons.empty() || reasons == "none" ? "" : "(" + reasons + ")";
  return "\"" + text + "\"";
}

// Joins a reason and the spooler's words.
std::string with(const std::string& reason, const std::string& words) {
  return words.empty() ? reason : reason + ": " + words;
}

// One IPP request about the queue or the job, answered with the attributes
// named; null when the spooler does not answer.
ipp_t* ask(const Job& j, ipp_op_t op, const char* const* names, int n) {
  ipp_t* request = cups->ippNewRequest(op);
  cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, j.uri.c_str());
  if (op == IPP_OP_GET_JOB_ATTRIBUTES) cups->ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", j.id);
  cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups->cupsUser());
  cups->ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", n, nullptr, names);
  ipp_t* response = cups->cupsDoRequest(j.http, request, j.resource.c_str());
  if (response && cups->ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
    cups->ippDelete(response);
    return nullptr;
  }
  return response;
}

// The queue's state: false with the failure when it cannot take a job now.
// Sets utf8 by the queue's kind unless the form is chosen.
bool checkqueue(Job& j) {
  static const char* const names[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                      "printer-is-accepting-jobs", "printer-make-and-model"};
  ipp_t* r = ask(j, IPP_OP_GET_PRINTER_ATTRIBUTES, names, 5);
  if (!r) return fail(j.queue, with("the spooler does not answer about the queue", spoolersays()));
  ipp_attribute_t* model = cups->ippFindAttribute(r, "printer-make-and-model", IPP_TAG_TEXT);
  bool raw = model && std::string(cups->ippGetString(model, 0, nullptr)) == rawmodel;
  j.utf8 = chosenform == PrintForm::byqueue ? !raw : chosenform == PrintForm::utf8;
  ipp_attribute_t* state = cups->ippFindAttribute(r, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* accepting = cups->ippFindAttribute(r, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  std::string words = why(r, "printer-state-message", "printer-state-reasons");
  bool ok = true;
  if (accepting && !cups->ippGetBoolean(accepting, 0)) ok = fail(j.queue, with("the queue is not accepting jobs", words));
  else if (state && cups->ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) ok = fail(j.queue, with("the queue is stopped", words));
  cups->ippDelete(r);
  return ok;
}

// A connection of our own to the spooler the library is set to use (the
// server of client.conf or CUPS_SERVER, a socket or a host).
http_t* connect() {
  return cups->httpConnect2(cups->cupsServer(), cups->ippPort(), nullptr, AF_UNSPEC, cups->cupsEncryption(), 1, connectms, nullptr);
}

// The destination asked for, connected, its queue checked; false with the
// failure recorded.
bool finddest(Job& j) {
  // The queue lp would take when none is named: LPDEST, else PRINTER ("lp"
  // means none), else lpoptions' or the spooler's default.
  std::string asked = chosenqueue;
  const char* lpdest = getenv("LPDEST");
  const char* printer = getenv("PRINTER");
  if (asked.empty() && lpdest && *lpdest) asked = lpdest;
  else if (asked.empty() && printer && *printer && std::strcmp(printer, "lp") != 0) asked = printer;
  j.http = connect();
  // The library's own reason here is a generic "Host is down".
  if (!j.http) return fail(asked, "the print spooler (" + shown(cups->cupsServer()) + ") cannot be reached");
  j.dest = cups->cupsGetNamedDest(j.http, asked.empty() ? nullptr : asked.c_str(), nullptr);
  if (!j.dest) {
    ipp_status_t status = cups->cupsLastError();
    bool absent = status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_OK;
    if (asked.empty() && absent) return fail("", "no default print queue is set (lpoptions -d QUEUE sets one)");
    if (absent) return fail(asked, "the spooler has no such queue");
    return fail(asked, with("the spooler does not answer", spoolersays()));
  }
  j.queue = j.dest->name;
  j.resource = "/printers/" + j.queue;
  const char* uri = cups->cupsGetOption("printer-uri-supported", j.dest->num_options, j.dest->options);
  if (!uri) return fail(j.queue, "the spooler gives no address for the queue");
  j.uri = uri;
  return checkqueue(j);
}

// Creates the job and starts its one document; false with the failure.
bool startjob(Job& j) {
  j.info = cups->cupsCopyDestInfo(j.http, j.dest);
  if (!j.info) return fail(j.queue, with("the spooler does not describe the queue", spoolersays()));
  if (cups->cupsCreateDestJob(j.http, j.dest, j.info, &j.id, jobtitle, 0, nullptr) > IPP_STATUS_OK_CONFLICTING)
    return fail(j.queue, with("the spooler refused the job", spoolersays()));
  const char* format = j.utf8 ? textformat : rawformat;
  if (cups->cupsStartDestDocument(j.http, j.dest, j.info, j.id, "report", format, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
    fail(j.queue, with("the spooler refused the report", spoolersays()));
    cups->cupsCancelDestJob(j.http, j.dest, j.id);
    j.id = 0;
    return false;
  }
  return true;
}

// The job's end as the spooler reports it, asked again every few
// milliseconds (the spooler has no wait of its own for a job's end): true
// when completed; false with the failure (the job cancelled) when it ended
// otherwise, is held or stopped, or waits on a stopped queue.
bool waitjob(Job& j) {
  static const char* const jobnames[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
  static const char* const queuenames[] = {"printer-state", "printer-state-message", "printer-state-reasons"};
  long pausens = 5'000'000;
  for (;;) {
    ipp_t* r = ask(j, IPP_OP_GET_JOB_ATTRIBUTES, jobnames, 3);
    if (!r) return fail(j.queue, with("the spooler does not answer about the job", spoolersays()));
    ipp_attribute_t* a = cups->ippFindAttribute(r, "job-state", IPP_TAG_ENUM);
    int state = a ? cups->ippGetInteger(a, 0) : 0;
    std::string words = why(r, "job-printer-state-message", "job-state-reasons");
    cups->ippDelete(r);
    switch (state) {
      case IPP_JSTATE_COMPLETED: return true;
      case IPP_JSTATE_ABORTED: return fail(j.queue, with("the job was aborted", words));
      case IPP_JSTATE_CANCELED: return fail(j.queue, with("the job was cancelled", words));
      case IPP_JSTATE_STOPPED: return fail(j.queue, with("the job was stopped", words));
      case IPP_JSTATE_HELD: return fail(j.queue, with("the job is held", words));
      case IPP_JSTATE_PENDING: {
        ipp_t* q = ask(j, IPP_OP_GET_PRINTER_ATTRIBUTES, queuenames, 3);
        ipp_attribute_t* s = q ? cups->ippFindAttribute(q, "printer-state", IPP_TAG_ENUM) : nullptr;
        bool stopped = s && cups->ippGetInteger(s, 0) == IPP_PSTATE_STOPPED;
        std::string qwords = q ? why(q, "printer-state-message", "printer-state-reasons") : "";
        cups->ippDelete(q);
        if (stopped) return fail(j.queue, with("the queue stopped", qwords));
        break;
      }
      case IPP_JSTATE_PROCESSING: break;
      default: return fail(j.queue, "the spooler gives no state for the job");
    }
    timespec pause = {0, pausens};
    nanosleep(&pause, nullptr);
    if (pausens < 200'000'000) pausens *= 2;
  }
}

// Frees what the job holds and takes it off the open list.
void release(Job* j) {
  Job** p = &openjobs;
  while (*p && *p != j) p = &(*p)->next;
  if (*p) *p = j->next;
  if (j->info) cups->cupsFreeDestInfo(j->info);
  if (j->http) cups->httpClose(j->http);
  if (j->dest) cups->cupsFreeDests(1, j->dest);
  delete j;
}

// Stream write: the bytes in the job's form, sent on as part of the document.
ssize_t jobwrite(void* c, const char* buf, size_t size) {
  auto* j = static_cast<Job*>(c);
  if (j->broken) return 0;
  j->out.clear();
  if (j->utf8) {
    cp437utf8text(j->out, buf, size);
  } else {
    for (size_t i = 0; i < size; i++) {
      if (buf[i] == '\n' && j->crlf) j->out += '\r';
      j->out += buf[i];
    }
  }
  if (cups->cupsWriteRequestData(j->http, j->out.data(), j->out.size()) != HTTP_STATUS_CONTINUE) {
    j->broken = true;
    fail(j->queue, with("the spooler stopped taking the report", spoolersays()));
    return 0;
  }
  return static_cast<ssize_t>(size);
}

// Stream close: the document ends, then the job is waited for; a job that
// failed is cancelled so that nothing of it prints later.
int jobclose(void* c) {
  auto* j = static_cast<Job*>(c);
  bool ok = !j->broken;
  if (ok && cups->cupsFinishDestDocument(j->http, j->dest, j->info) > IPP_STATUS_OK_CONFLICTING)
    ok = fail(j->queue, with("the spooler did not take the whole report", spoolersays()));
  if (ok) ok = waitjob(*j);
  if (!ok && j->id > 0) {
    // The connection may be in the middle of the unfinished document.
    cups->httpClose(j->http);
    j->http = connect();
    if (j->http) cups->cupsCancelDestJob(j->http, j->dest, j->id);
  }
  release(j);
  return ok ? 0 : -1;
}

}  // namespace

void printerchoice(const std::string& queue, PrintForm form) {
  chosenqueue = queue;
  chosenform = form;
}

const PrinterFailure& printerfailure() { return lastfailure; }

int isprinterstream(FILE* fp) {
  for (Job* j = openjobs; j; j = j->next)
    if (fp && j->stream == fp) return 1;
  return 0;
}

}  // namespace platform

FILE* printeropen(const char* mode) {
  using namespace platform;
  lastfailure = {};
  cups = cupslib();
  if (!cups) {
    fail("", std::string("the print system's library (") + cupslibname + ", Debian's libcups2) cannot be loaded");
    return nullptr;
  }
  auto* j = new Job{};
  j->next = openjobs;
  openjobs = j;
  j->crlf = !mode || !std::strchr(mode, 'b');
  if (!finddest(*j) || !startjob(*j)) {
    release(j);
    return nullptr;
  }
  cookie_io_functions_t io = {nullptr, jobwrite, nullptr, jobclose};
  j->stream = fopencookie(j, "w", io);
  if (!j->stream) {
    fail(j->queue, "no memory for the printer's stream");
    cups->cupsCancelDestJob(j->http, j->dest, j->id);
    release(j);  // frees j
    return nullptr;
  }
  return j->stream;
}
