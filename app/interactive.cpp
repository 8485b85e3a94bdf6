// Interactive use: the outer loop from the main menu through the dialogs to
// each report and back, with the not-completed and no-entries notices.
#include "app/interactive.h"

#include "app/appstate.h"
#include "app/batch.h"
#include "app/dialogs.h"
#include "app/images.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "support/keyboard.h"

namespace {

// Where a step of the loop goes next.
enum class Step { menu, end };

// Explodes a notice of image 1 over the screen and waits for a key; 0 when
// it was ESC. Any other key puts the cursor and the screen back.
int notice(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x, int16_t y) {
  static uint8_t under[screensize];
  scrsave(under, 0, screensize);
  imgwindow(image1, x1, y1, x2, y2, x, y);
  cursorset(0);
  if (getkey() == keyesc) return 0;
  cursorback();
  scrrestore(under, 0, screensize);
  return 1;
}

// Shows the current list (type t, 0 for a user's list) until an entry is
// chosen and its output device accepted, then runs its report; back to the
// main menu in every case.
Step listandreport(int16_t t) {
  for (;;) {
    int16_t i = choosepq(t);
    if (i == menuesc) break;
    if (t == 0)
      findtaken(i);
    else
      findtype(i, t);
    if (!choosedev()) continue;
    if (t == 0)
      userreport(1);
    else if (t == 2)
      questreport(1);
    else
      pollreport(1);
    endprinterjob();
    rfinish();  // a report file is whole now
    break;
  }
  freechoices();
  return Step::menu;
}

// The User-ID path: entry, the not-completed notice or the user's list.
Step userpath() {
  for (;;) {
    int16_t outcome = enteruid();
    if (outcome == uidesc) return Step::menu;
    if (outcome == uidlist) return listandreport(0);
    if (!notice(0, 19, 41, 22, 18, 14)) return Step::menu;
  }
}

// The Polls (t 1) or Questionnaires (t 2) path; ends the program when there
// is none and the notice is left with ESC.
Step typepath(int16_t t) {
  if (listtype(t)) return listandreport(t);
  int16_t y1 = t == 1 ? 19 : 14;
  return notice(45, y1, 78, int16_t(y1 + 4), 23, 10) ? Step::menu : Step::end;
}

}  // namespace

int interactive() {
  openall();
  Step step = Step::menu;
  while (step != Step::end) {
    int16_t choice = mainmenu();
    if (choice == menuesc)
      step = Step::end;
    else if (choice == menuuid)
      step = userpath();
    else
      step = typepath(choice);
  }
  endscreen(1);
  closeall();
  return 0;
}
