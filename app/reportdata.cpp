#include "app/reportdata.h"

#include <ctime>
#include <map>

#include "app/appstate.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "app/respondents.h"
#include "platform/cp437.h"

namespace {

// Half units of the exports' bar tracks: the text report's bar rule at a
// finer scale, so a bar is clamped exactly as the text bar is.
constexpr int16_t barscale = 150;

// Local date and time of now as YYYY-MM-DDTHH:MM:SS.
std::string isonow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// The header fields every report carries.
ReportData header(ReportKind kind) {
  ReportData r;
  r.kind = kind;
  r.name = recordtext(defrec->name, namesize);
  r.typeword = typeword(defrec->type);
  r.generated = isonow();
  return r;
}

// The percentage text of the report without its brackets and blanks: "23.5".
std::string percentof(int16_t count, int16_t total) {
  std::string out;
  for (const char* p = pcttext(count, total); *p; p++)
    if (*p != '(' && *p != ')' && *p != '%' && *p != ' ') out += *p;
  return out;
}

// The choices of the question in the question buffer with the counts of
// tallybuf for total (counts only when total is not 0), and what went to the
// choices without a text.
void choicesof(QuestionData& q, int16_t total) {
  int16_t unlisted = 0;
  for (int k = 0; k < choicecount; k++) {
    int16_t count = total != 0 ? tallybuf.counts[questrec->number][k] : 0;
    if (!questrec->choices[k][0]) {
      unlisted = int16_t(unlisted + count);
      continue;
    }
    ChoiceData c;
    c.letter = static_cast<char>('A' + k);
    c.text = recordtext(questrec->choices[k], choicesize);
    if (total != 0) {
      c.count = count;
      c.percent = percentof(count, total);
      c.share = barhalves(barscale, count, total) / (2.0 * barscale);
    }
    q.choices.push_back(c);
  }
  if (total != 0) {
    q.unlisted.count = unlisted;
    q.unlisted.percent = percentof(unlisted, total);
    q.unlisted.share = barhalves(barscale, unlisted, total) / (2.0 * barscale);
  }
}

// Passes what a report prints on to a writer while it runs: the data is
// exactly the report's, read by the report's own road.
class Collector : public ReportSink {
 public:
  Collector(ReportWriter& w, const std::string& uid) : w(w), uid(uid) {}

  void tallied(int16_t total) override {
    QuestionData q = question();
    q.tallied = true;
    q.total = total;
    choicesof(q, total);
    w.question(q);
  }

  void plain() override { w.question(question()); }

  void listed(int16_t number) override {
    AnswerData a;
    a.uid = recordtext(ansrec->uid, uidsize);
    a.number = number + 1;
    auto q = texts.find(number);
    if (q != texts.end()) a.question = q->second;
    a.answer = recordtext(ansrec->text, atextsize);
    w.answer(a);
  }

  void answered(const char* text) override {
    AnswerData a;
    a.uid = uid;
    a.number = questrec->number + 1;
    a.question = recordtext(questrec->text, qtextsize);
    a.answer = recordtext(text, atextsize);
    w.answer(a);
  }

 private:
  // A new question of the summary from the question buffer.
  QuestionData question() {
    QuestionData q;
    q.number = questrec->number + 1;
    q.type = questrec->type;
    q.text = recordtext(questrec->text, qtextsize);
    texts[questrec->number] = q.text;
    return q;
  }

  ReportWriter& w;
  std::string uid;
  std::map<int16_t, std::string> texts;  // question texts by number, for the listing
};

// Runs report with a collector listening; the report's screen output goes
// to the console as in a batch run, nothing to a stream.
void run(const ReportData& header, void (*report)(int16_t), ReportWriter& w) {
  w.begin(header);
  Collector c(w, header.uid);
  int16_t tofile = rout.tofile;
  rout.tofile = 0;
  rsetsink(&c);
  report(0);
  rsetsink(nullptr);
  rout.tofile = tofile;
  w.end();
}

// Keeps what it is handed.
class Keeper : public ReportWriter {
 public:
  ReportData r;
  void begin(const ReportData& header) override { r = header; }
  void question(const QuestionData& q) override { r.questions.push_back(q); }
  void answer(const AnswerData& a) override { r.answers.push_back(a); }
  void respondent(const RespondentData& x) override { r.respondents.push_back(x); }
  void end() override {}
};

}  // namespace

std::string recordtext(const char* cp437, int size) {
  std::string out;
  int len = 0;
  while (len < size - 1 && cp437[len]) len++;  // the last byte is the terminator
  int start = 0;
  for (int i = 0; i <= len; i++) {
    if (i < len && cp437[i] != '\r' && cp437[i] != '\n') continue;
    out += cp437utf8(cp437 + start, i - start);
    if (i < len) out += '\n';
    start = i + 1;
  }
  return out;
}

void streamsummary(bool questionnaire, ReportWriter& w) {
  if (questionnaire) run(header(ReportKind::questionnaire), questreport, w);
  else run(header(ReportKind::poll), pollreport, w);
}

void streamuser(ReportWriter& w) {
  ReportData r = header(ReportKind::user);
  r.uid = recordtext(comprec->uid, uidsize);
  run(r, userreport, w);
}

void streamrespondents(ReportWriter& w) {
  ReportData r = header(defrec->type == 2 ? ReportKind::questionnaire : ReportKind::poll);
  r.table = ReportTable::respondents;
  w.begin(r);
  respondentswalk(w);
  w.end();
}

ReportData collectsummary(bool questionnaire) {
  Keeper k;
  streamsummary(questionnaire, k);
  return k.r;
}

ReportData collectuser() {
  Keeper k;
  streamuser(k);
  return k.r;
}

ReportData collectrespondents() {
  Keeper k;
  streamrespondents(k);
  return k.r;
}

void replay(const ReportData& r, ReportWriter& w) {
  ReportData header = r;
  header.questions.clear();
  header.answers.clear();
  header.respondents.clear();
  w.begin(header);
  for (const QuestionData& q : r.questions) w.question(q);
  for (const AnswerData& a : r.answers) w.answer(a);
  for (const RespondentData& x : r.respondents) w.respondent(x);
  w.end();
}
