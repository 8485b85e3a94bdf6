// The poll and questionnaire summary reports.
#include <cstdio>
#include <cstring>

#include "app/appstate.h"
#include "app/images.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "screen/console.h"
#include "screen/cells.h"
#include "screen/window.h"

namespace {

// The report frame, the title, the console window and the stream header;
// the cursor goes to column 2 of row.
void reportframe(const char* kind, int16_t row) {
  const char* word = typeword(defrec->type);
  imgshow(image3, 0, 0, 79, 24);
  locate(2, 1);
  setattr(0x1F);
  scrprintf("%s Summary Report for %s \"%s\"", kind, word, defrec->name);
  setwindow(nullptr, 2, 3, 77, 22, 1);
  locate(2, row);
  setattr(0x1F);
  if (rout.tofile && rout.stream) fprintf(rout.stream, "\nReport for %s '%s':\n", word, defrec->name);
}

// Looks up question number of the definition into the question buffer; 1 found.
int findquestion(int16_t number) {
  QuestionKey key;
  questkey(&key, defrec->name, number);
  rfuse(questfile);
  if (!rfobtain(questrec, &key, 0, recmgr::opgetequal, 0)) return 0;
  questrec->text[qtextsize - 1] = 0;
  return 1;
}

// The questionnaire report's plain question: number and text.
void plainquestion() {
  setattr(0x1F);
  rprintf("\nQuestion #%d:\n", questrec->number + 1);
  setattr(0x1A);
  rprintf("%s\n", questrec->text);
}

// Question section shared by both reports (questionnaire: plain questions
// printed too); 0 when ESC was pressed at one of its prompts.
int questsection(int16_t interactive, int quest) {
  int ending = 0;
  for (int16_t counter = 0; counter < questmax && !ending;) {
    if (!findquestion(counter++)) continue;
    rout.count = int16_t(rout.count + crtolf(questrec->text));
    if (interactive && rout.count > rout.lines && !rpause(0)) ending = 1;
    if (istallied()) {
      if (!showtally(interactive)) ending = 1;
    } else if (quest) {
      plainquestion();
    }
    rprintf("\n");
    rout.count++;
    if (interactive && !rpause(0)) return 0;
    setattr(0x1F);
    scrprintf("\f");
    locate(2, 2);
  }
  return !ending;
}

// The screen to go back to: the device dialog's backdrop in interactive use,
// the start screen in batch use.
void restorescreen(int16_t interactive) {
  scrrestore(interactive ? devscreen : startscreen, 0, screensize);
  if (rout.tofile) rflush();
}

// The answers of one user, for the questions from number 0 up to the first
// missing one; 0 when ESC was pressed at a prompt.
int useranswers(int16_t interactive, const char* uid) {
  int first = 1;
  for (int16_t number = 0; number < questmax && findquestion(number); number++) {
    AnswerKey key;
    answerkey(&key, defrec->name, uid, questrec->number);
    rfuse(ansfile);
    if (rfobtain(ansrec, &key, 0, recmgr::opgetequal, 0)) {
      ansrec->text[atextsize - 1] = 0;
      ansrec->uid[uidsize - 1] = 0;
      if (first) {
        setattr(0x1F);
        rprintf("\nAnswers for User-ID \"%s\":\n\n", ansrec->uid);
        rout.count = int16_t(rout.count + 4);
        first = 0;
      }
      rout.count = int16_t(rout.count + crtolf(ansrec->text));
      setattr(0x1A);
      rprintf("Question #%d: %s\n", questrec->number + 1, ansrec->text);
      int16_t before = rout.count++;
      if (before > rout.lines && interactive && !rpause(0)) return 0;
    }
    rfback();
  }
  return 1;
}

// Every User-ID of the answer file in key 2 order; 0 when ESC was pressed.
int answersection(int16_t interactive) {
  rfuse(ansfile);
  int found = rfobtain(ansrec, nullptr, 2, recmgr::opgetfirst, 0);
  while (found) {
    char uid[uidsize];
    std::memcpy(uid, ansrec->uid, uidsize);
    if (!useranswers(interactive, uid)) return 0;
    rfuse(ansfile);
    found = rfobtain(ansrec, uid, 2, recmgr::opgetgreater, 0);
  }
  return 1;
}

}  // namespace

void pollreport(int16_t interactive) {
  reportframe("Poll", 2);
  questsection(interactive, 0);
  restorescreen(interactive);
}

void questreport(int16_t interactive) {
  reportframe("Questionnaire", 3);
  if (questsection(interactive, 1) && answersection(interactive) && interactive) rpause(1);
  restorescreen(interactive);
}
