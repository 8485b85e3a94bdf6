#include "app/reportdata.h"

#include <ctime>
#include <map>

#include "app/appstate.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "platform/cp437.h"

namespace {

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

// Takes down what a report prints while it runs: the data is exactly the
// report's, read by the report's own road.
class Collector : public ReportSink {
 public:
  explicit Collector(ReportData& r) : r(r) {}

  void tallied(int16_t total) override {
    QuestionData& q = question();
    q.tallied = true;
    q.total = total;
    for (int k = 0; k < choicecount; k++) {
      if (!questrec->choices[k][0]) continue;
      ChoiceData c;
      c.letter = static_cast<char>('A' + k);
      c.text = recordtext(questrec->choices[k], choicesize);
      if (total != 0) {
        c.count = tallybuf.counts[questrec->number][k];
        c.percent = percentof(int16_t(c.count), total);
        c.share = double(c.count) / total;
      }
      q.choices.push_back(c);
    }
  }

  void plain() override { question(); }

  void listed(int16_t number) override {
    AnswerData a;
    a.uid = recordtext(ansrec->uid, uidsize);
    a.number = number + 1;
    auto q = texts.find(number);
    if (q != texts.end()) a.question = q->second;
    a.answer = recordtext(ansrec->text, atextsize);
    r.answers.push_back(a);
  }

  void answered(const char* text) override {
    AnswerData a;
    a.uid = r.uid;
    a.number = questrec->number + 1;
    a.question = recordtext(questrec->text, qtextsize);
    a.answer = recordtext(text, atextsize);
    r.answers.push_back(a);
  }

 private:
  // A new question of the summary from the question buffer.
  QuestionData& question() {
    QuestionData q;
    q.number = questrec->number + 1;
    q.text = recordtext(questrec->text, qtextsize);
    texts[questrec->number] = q.text;
    r.questions.push_back(q);
    return r.questions.back();
  }

  ReportData& r;
  std::map<int16_t, std::string> texts;  // question texts by number, for the listing
};

// Runs report with the collector listening; the report's screen output goes
// to the console as in a batch run, nothing to a stream.
ReportData collect(ReportData r, void (*report)(int16_t)) {
  Collector c(r);
  int16_t tofile = rout.tofile;
  rout.tofile = 0;
  rsetsink(&c);
  report(0);
  rsetsink(nullptr);
  rout.tofile = tofile;
  return r;
}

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

ReportData collectsummary(bool questionnaire) {
  if (questionnaire) return collect(header(ReportKind::questionnaire), questreport);
  return collect(header(ReportKind::poll), pollreport);
}

ReportData collectuser() {
  ReportData r = header(ReportKind::user);
  r.uid = recordtext(comprec->uid, uidsize);
  return collect(r, userreport);
}
