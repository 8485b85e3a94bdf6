#include "app/respondents.h"

#include <cstring>

#include "app/appstate.h"
#include "app/reports.h"
#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "support/text.h"

namespace {

using recmgr::opgetequal, recmgr::opgetfirst, recmgr::opgetnext;

// The listed choice of letter c, or null.
const ChoiceData* listed(char c, const std::vector<ChoiceData>& choices) {
  for (const ChoiceData& ch : choices)
    if (ch.letter == c) return &ch;
  return nullptr;
}

// The question of number from the question file into the question buffer; 1 found.
int readquestion(int16_t number) {
  QuestionKey key;
  questkey(&key, defrec->name, number);
  rfuse(questfile);
  int found = rfobtain(questrec, &key, 0, opgetequal, 0);
  rfback();
  if (found) questrec->text[qtextsize - 1] = 0;
  return found;
}

// A column from the question buffer: number, type, text and, for a tallied
// question, the choices that have a text.
QuestionData column() {
  QuestionData q;
  q.number = questrec->number + 1;
  q.type = questrec->type;
  q.text = recordtext(questrec->text, qtextsize);
  q.tallied = istalliedtype(questrec->type);
  if (!q.tallied) return q;
  for (int k = 0; k < choicecount; k++) {
    if (!questrec->choices[k][0]) continue;
    ChoiceData c;
    c.letter = char('A' + k);
    c.text = recordtext(questrec->choices[k], choicesize);
    q.choices.push_back(c);
  }
  return q;
}

// The cell of the user in the completion buffer for column q.
CellData cell(const QuestionData& q) {
  CellData c;
  AnswerKey key;
  answerkey(&key, comprec->name, comprec->uid, int16_t(q.number - 1));
  rfuse(ansfile);
  c.answered = rfobtain(ansrec, &key, 0, opgetequal, 0);
  rfback();
  if (!c.answered) return c;
  c.answer = recordtext(ansrec->text, atextsize);
  if (q.tallied) c.letters = chosenletters(c.answer, q.choices);
  return c;
}

// The next completion record (first: the first one) into the completion buffer; 1 found.
int nextcompletion(bool first) {
  rfuse(compfile);
  int found = rfobtain(comprec, nullptr, 0, first ? opgetfirst : opgetnext, 0);
  rfback();
  if (found) comprec->uid[uidsize - 1] = 0, comprec->name[namesize - 1] = 0;
  return found;
}

}  // namespace

std::string chosenletters(const std::string& answer, const std::vector<ChoiceData>& choices) {
  for (const ChoiceData& c : choices)
    if (answer == c.text || answer == std::string(1, c.letter) + ". " + c.text) return std::string(1, c.letter);
  bool chosen[choicecount] = {};
  bool any = false;
  for (size_t i = 0; i < answer.size(); i++) {
    char ch = answer[i];
    if (ch == ',' || ch == ' ') continue;
    bool alone = i + 1 == answer.size() || answer[i + 1] == ',' || answer[i + 1] == ' ';
    if (!alone || !listed(ch, choices)) return {};
    chosen[ch - 'A'] = any = true;
  }
  std::string letters;
  for (int k = 0; k < choicecount && any; k++)
    if (chosen[k]) letters += char('A' + k);
  return letters;
}

void respondentswalk(ReportWriter& w) {
  std::vector<QuestionData> columns;
  for (int16_t number = 0; number < questmax; number++) {
    if (!readquestion(number) || questrec->type == 3) continue;
    columns.push_back(column());
    w.question(columns.back());
  }
  char name[namesize];
  std::memcpy(name, defrec->name, namesize);
  name[namesize - 1] = 0;
  for (int found = nextcompletion(true); found; found = nextcompletion(false)) {
    if (std::strncmp(comprec->name, name, namesize) != 0) continue;
    RespondentData r;
    r.uid = recordtext(comprec->uid, uidsize);
    for (const QuestionData& q : columns) r.cells.push_back(cell(q));
    w.respondent(r);
  }
}
