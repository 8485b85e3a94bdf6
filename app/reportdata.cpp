#include "app/reportdata.h"

#include <cstring>
#include <ctime>

#include "app/appstate.h"
#include "app/reports.h"
#include "platform/cp437.h"
#include "recfile/recfile.h"
#include "support/text.h"

namespace {

constexpr int16_t getequal = 5, getgreater = 8, getfirst = 12;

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

// Question number of the definition into the question buffer; true when found.
bool readquestion(const char* name, int16_t number) {
  QuestionKey key;
  questkey(&key, name, number);
  rfuse(questfile);
  int found = rfobtain(questrec, &key, 0, getequal, 0);
  rfback();
  return found;
}

// The answer of uid to the question in the question buffer into the answer
// buffer; true when found.
bool readanswer(const char* name, const char* uid) {
  AnswerKey key;
  answerkey(&key, name, uid, questrec->number);
  rfuse(ansfile);
  int found = rfobtain(ansrec, &key, 0, getequal, 0);
  rfback();
  return found;
}

// The percentage text of the report without its brackets and blanks: "23.5".
std::string percentof(int16_t count, int16_t total) {
  std::string out;
  for (const char* p = pcttext(count, total); *p; p++)
    if (*p != '(' && *p != ')' && *p != '%' && *p != ' ') out += *p;
  return out;
}

// The tallied question in the question buffer, with the definition's counts.
QuestionData talliedquestion() {
  QuestionData q;
  q.number = questrec->number + 1;
  q.text = recordtext(questrec->text, qtextsize);
  q.tallied = true;
  char key[namesize];
  copypad(key, defrec->name, namesize);
  rfuse(tallyfile);
  bool counts = rfobtain(&tallybuf, key, 0, getequal, 0) && questrec->number >= 0 &&
                questrec->number < questmax;
  rfback();
  int16_t total = 0;
  if (counts)
    for (int k = 0; k < choicecount; k++) total = int16_t(total + tallybuf.counts[questrec->number][k]);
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
  return q;
}

// The answers of one user, from question number 0 up to the first missing one.
void useranswers(ReportData& r, const char* uid) {
  for (int16_t number = 0; number < questmax && readquestion(defrec->name, number); number++) {
    if (!readanswer(defrec->name, uid)) continue;
    AnswerData a;
    a.uid = recordtext(ansrec->uid, uidsize);
    a.number = questrec->number + 1;
    a.question = recordtext(questrec->text, qtextsize);
    a.answer = recordtext(ansrec->text, atextsize);
    r.answers.push_back(a);
  }
}

// Every User-ID of the answer file in key 2 order, each with its answers.
void answerlisting(ReportData& r) {
  rfuse(ansfile);
  int found = rfobtain(ansrec, nullptr, 2, getfirst, 0);
  rfback();
  while (found) {
    char uid[uidsize];
    std::memcpy(uid, ansrec->uid, uidsize);
    useranswers(r, uid);
    rfuse(ansfile);
    found = rfobtain(ansrec, uid, 2, getgreater, 0);
    rfback();
  }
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
  ReportData r = header(questionnaire ? ReportKind::questionnaire : ReportKind::poll);
  for (int16_t number = 0; number < questmax; number++) {
    if (!readquestion(defrec->name, number)) continue;
    if (istalliedtype(questrec->type)) {
      r.questions.push_back(talliedquestion());
    } else if (questionnaire) {
      QuestionData q;
      q.number = questrec->number + 1;
      q.text = recordtext(questrec->text, qtextsize);
      r.questions.push_back(q);
    }
  }
  if (questionnaire) answerlisting(r);
  return r;
}

ReportData collectuser() {
  ReportData r = header(ReportKind::user);
  r.uid = recordtext(comprec->uid, uidsize);
  for (int16_t number = 0; number < questmax; number++) {
    if (!readquestion(comprec->name, number)) continue;
    if (!readanswer(comprec->name, comprec->uid)) continue;
    AnswerData a;
    a.uid = r.uid;
    a.number = questrec->number + 1;
    a.question = recordtext(questrec->text, qtextsize);
    a.answer = questrec->type == 3 ? "<Display Only>" : recordtext(ansrec->text, atextsize);
    r.answers.push_back(a);
  }
  return r;
}
