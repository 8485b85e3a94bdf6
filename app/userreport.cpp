// The user report: one user's answers to one poll or questionnaire.
#include <cstdio>

#include "app/appstate.h"
#include "app/images.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "screen/console.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "support/keyboard.h"

namespace {

// The frame, the screen title with the entered User-ID, the console window and
// (to-file) the stream header with the stored User-ID.
void userframe() {
  imgshow(image3, 0, 0, 79, 24);
  locate(2, 1);
  setattr(0x1F);
  scrprintf("Polls and Questionnaires User Report for \"%s\"", uidtext);
  setwindow(nullptr, 2, 3, 77, 22, 1);
  locate(2, 3);
  setattr(0x1F);
  if (rout.tofile && rout.stream)
    fprintf(rout.stream, "\nUser Report for \"%s\", %s %s:\n", comprec->uid,
            typeword(defrec->type), defrec->name);
}

// Prints the user's answer to the question in the question buffer, if any;
// 0 when ESC was pressed at the paging prompt.
int answerline(int16_t interactive) {
  AnswerKey key;
  answerkey(&key, comprec->name, comprec->uid, questrec->number);
  rfuse(ansfile);
  int more = 1;
  if (rfobtain(ansrec, &key, 0, recmgr::opgetequal, 0)) {
    ansrec->text[atextsize - 1] = 0;
    rout.count = int16_t(rout.count + crtolf(ansrec->text));
    if (interactive && rout.count > rout.lines && !rpause(0)) more = 0;
    const char* text = questrec->type == 3 ? "<Display Only>" : ansrec->text;
    if (rsink()) rsink()->answered(text);
    rprintf("\nAnswer for Question #%d: %s\n", questrec->number + 1, text);
    rout.count++;
  }
  rfback();
  return more;
}

}  // namespace

void userreport(int16_t interactive) {
  comprec->uid[uidsize - 1] = 0;
  comprec->name[namesize - 1] = 0;
  userframe();
  rfuse(questfile);
  int ending = 0;
  for (int16_t counter = 0; counter < questmax && !ending;) {
    QuestionKey key;
    questkey(&key, comprec->name, counter++);
    if (!rfobtain(questrec, &key, 0, recmgr::opgetequal, 0)) continue;
    if (!answerline(interactive)) ending = 1;
  }
  if (interactive) {
    scrprintf("\nPress RETURN to continue.");
    getkey();
  }
  scrrestore(startscreen, 0, screensize);
  if (rout.tofile) rflush();
}
