// The interactive selection dialogs: main menu, User-ID entry, the lists and
// their lookups, the output device and file name dialogs, the field filters.
#include "app/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/images.h"
#include "app/records.h"
#include "app/reportout.h"
#include "platform/printer.h"
#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "screen/console.h"
#include "screen/field.h"
#include "screen/picklist.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "support/devices.h"
#include "support/keyboard.h"
#include "support/memory.h"
#include "support/text.h"

ChoiceList choices = {0, nullptr, nullptr};

namespace {

constexpr int entrysize = 26;       // one entry text, terminator included
constexpr uint8_t listhigh = 0x7E, listnorm = 0x3E;

int firsttime = 1;                  // the main menu has not been shown yet
uint8_t noticescreen[screensize];   // under the notices and the file name window

// The kind word that completes the list title "Select a".
const char* kindword(int16_t t) {
  if (t == 1) return "Poll";
  if (t == 2) return "Questionnaire";
  return "Poll or Questionnaire";
}

// Sets the pick-list colours of every list of the dialogs.
void listcolours() {
  pickhigh = listhigh;
  picknorm = listnorm;
}

// Fills one entry text: a blank, the name cut to 24 characters, blanks to 25.
void fillentry(char* entry, const char* name) {
  memset(entry, 0, entrysize);
  entry[0] = ' ';
  copyz(entry + 1, name, entrysize - 1);
  padblank(entry, entrysize);
}

// Allocates the two blocks of the choice list for count entries.
void allocchoices(int16_t count) {
  choices.count = count;
  choices.texts = static_cast<char*>(memzget(uint16_t(count * entrysize)));
  choices.items = static_cast<char**>(memzget(uint16_t((count + 1) * sizeof(char*))));
  for (int16_t i = 0; i < count; i++) choices.items[i] = choices.texts + i * entrysize;
}

// 1 when the completion buffer's poll or questionnaire exists and is visible;
// its definition is then in the definition buffer.
int16_t takenvisible() {
  rfuse(deffile);
  int16_t found = rfobtain(defrec, comprec->name, 0, recmgr::opgetequal, 0);
  rfback();
  return found && !ishidden(defrec);
}

// Reads the User-ID's first completion record by key 1 (completion file current).
int16_t firsttaken() { return rfobtain(comprec, uidtext, 1, recmgr::opgetequal, 0); }

// Reads the User-ID's next completion record (same key 1 value).
int16_t nexttaken() { return rfobtainnp(comprec, 1, recmgr::opgetnext, 0); }

// Reads the definition at the current key-0 position into the definition
// buffer by its physical position; 1 when it is visible and of type t.
int16_t typevisible(int16_t t) {
  rfgetabs(defrec, rfabsolute(), 0, 0);
  return !ishidden(defrec) && defrec->type == t;
}

// Positions on the first definition in key-0 order (definition file current).
int16_t firstdef() { return rfquery(nullptr, 0, recmgr::opgetfirst + recmgr::keyonlybias); }

// Moves to the next definition in key-0 order.
int16_t nextdef() { return rfquerynp(recmgr::opgetnext + recmgr::keyonlybias); }

// Counts the User-ID's visible completed entries (at most maxchoices).
int16_t counttaken() {
  int16_t count = 0;
  for (int16_t more = firsttaken(); more && count < maxchoices; more = nexttaken())
    count += takenvisible();
  return count;
}

// Counts the visible definitions of type t (at most maxchoices).
int16_t counttype(int16_t t) {
  int16_t count = 0;
  for (int16_t more = firstdef(); more && count < maxchoices; more = nextdef())
    count += typevisible(t);
  return count;
}

// Waits for a key over a notice of image 2 exploded at (x, y), then puts the
// screen under it back.
void image2notice(int16_t y1, int16_t y2, int16_t x, int16_t y) {
  scrsave(noticescreen, 0, screensize);
  imgwindow(image2, 44, y1, 76, y2, x, y);
  getkey();
  scrrestore(noticescreen, 0, screensize);
}

// The field filters as the field editor calls them.
int uidfilter(uint16_t key, char*) { return uidkey(int16_t(key)); }
int devfilter(uint16_t key, char* text) { return devkey(int16_t(key), text); }
int filefilter(uint16_t key, char*) { return filekey(int16_t(key)); }

// The printer choice; 0 when the printer cannot be opened (notice shown).
int16_t chooseprinter() {
  rout.lines = 0;
  rout.count = -1;
  copyz(rout.devname, "PRN", sizeof rout.devname);
  FILE* printer = ropen("PRN");
  if (printer) {
    rsetstream(printer);
    rout.tofile = 1;
    return 1;
  }
  image2notice(0, 3, 19, 7);
  rout.devname[0] = 0;
  return 0;
}

// The file choice; 0 when the file name dialog was left with ESC.
int16_t choosereportfile() {
  rout.lines = 17;
  rout.count = -1;
  if (!choosefile()) {
    rout.devname[0] = 0;
    return 0;
  }
  copyz(rout.filename, rout.devname, sizeof rout.filename);
  rout.tofile = 1;
  return 1;
}

}  // namespace

int16_t mainmenu() {
  static const char* const items[] = {" User-ID", " Polls", " Questionnaires", nullptr};
  if (!firsttime) scrrestore(startscreen, 0, screensize);
  firsttime = 0;
  imgwindow(image1, 0, 0, 55, 13, 12, 4);
  setorigin(0, 0);
  listcolours();
  return picklist(3, items, 19, 12, 59, 15, 1);
}

int16_t enteruid() {
  memset(uidtext, 0, uidsize);
  imgwindow(image1, 0, 14, 44, 18, 18, 10);
  setorigin(0, 0);
  setattr(0x0F);
  cursorback();
  if (!fieldedit(30, 12, uidsize, uidtext, uidfilter, 0)) return uidesc;
  cursorset(0);
  setattr(0x0F);
  normuid(uidtext);
  locate(30, 12);
  scrprintf("%s", uidtext);
  return listtaken() ? uidlist : uidnone;
}

int16_t choosepq(int16_t t) {
  imgwindow(image2, 0, 0, 43, 13, 18, 6);
  locate(30, 6);
  setattr(0x70);
  scrprintf("%s ", kindword(t));
  setorigin(0, 0);
  listcolours();
  return picklist(choices.count, choices.items, 25, 10, 54, 16, 1);
}

int16_t listtaken() {
  rfuse(compfile);
  int16_t count = counttaken();
  if (count > 0) {
    allocchoices(count);
    int16_t filled = 0;
    for (int16_t more = firsttaken(); more && filled < count; more = nexttaken())
      if (takenvisible()) fillentry(choices.items[filled++], comprec->name);
  }
  rfback();
  return count > 0;
}

int16_t listtype(int16_t t) {
  rfuse(deffile);
  int16_t count = counttype(t);
  if (count > 0) {
    allocchoices(count);
    int16_t filled = 0;
    for (int16_t more = firstdef(); more && filled < count; more = nextdef())
      if (typevisible(t)) fillentry(choices.items[filled++], defrec->name);
  }
  rfback();
  return count > 0;
}

void findtaken(int16_t i) {
  rfuse(compfile);
  int16_t n = 0;
  for (int16_t more = firsttaken(); more; more = nexttaken())
    if (takenvisible() && n++ == i) break;
  rfback();
}

void findtype(int16_t i, int16_t t) {
  rfuse(deffile);
  int16_t n = 0;
  for (int16_t more = firstdef(); more; more = nextdef())
    if (typevisible(t) && n++ == i) break;
  rfback();
}

void freechoices() {
  free(choices.texts);
  free(choices.items);
  choices = {0, nullptr, nullptr};
}

void endprinterjob() {
  if (!platform::isprinterstream(rout.stream)) return;
  rclose();
  if (rprinterlost()) image2notice(0, 3, 19, 7);
}

int16_t choosedev() {
  char choice[2] = "1";
  scrsave(devscreen, 0, screensize);
  imgwindow(image2, 0, 14, 37, 23, 19, 8);
  do {
    cursorback();
    if (!fieldedit(51, 16, 2, choice, devfilter, 0)) return 0;
  } while (choice[0] == 0);
  int16_t run = 1;
  if (choice[0] == '1') {
    rout.filename[0] = 0;
    rout.lines = 17;
    rout.count = -1;
    rout.tofile = 0;
  } else if (choice[0] == '2') {
    run = chooseprinter();
  } else if (choice[0] == '3') {
    run = choosereportfile();
  }
  scrrestore(devscreen, 0, screensize);
  return run;
}

int16_t choosefile() {
  rout.devname[0] = 0;
  scrsave(noticescreen, 0, screensize);
  imgwindow(image2, 44, 8, 77, 12, 22, 9);
  for (;;) {
    if (!fieldedit(35, 12, sizeof rout.devname, rout.devname, filefilter, 0)) {
      scrrestore(noticescreen, 0, screensize);
      return 0;
    }
    int refused = 0;
    FILE* file = openreport(rout.devname, &refused);
    if (file) {
      rsetstream(file);
      return 1;
    }
    image2notice(4, 7, 22, 9);
    rout.devname[0] = 0;
  }
}

int uidkey(int16_t c) { return isidchar(c); }

int devkey(int16_t c, char* text) {
  if (c < '1' || c > '3') return 1;
  text[0] = char(c);
  text[1] = 0;
  return 0;
}

int filekey(int16_t c) { return c >= 32 && c <= 126; }
