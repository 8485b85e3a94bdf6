// The application's shared state, the opening and closing of the record
// files, and the final screen.
#include "app/appstate.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/batch.h"
#include "app/images.h"
#include "app/reportout.h"
#include "recfile/recfile.h"
#include "screen/console.h"
#include "screen/video.h"
#include "support/memory.h"
#include "support/options.h"

RecFile* compfile;
RecFile* deffile;
RecFile* questfile;
RecFile* ansfile;
RecFile* tallyfile;

CompletionRecord* comprec;
DefinitionRecord* defrec;
QuestionRecord* questrec;
AnswerRecord* ansrec;

TallyRecord tallybuf;

char uidtext[uidsize];

uint8_t startscreen[screensize];
uint8_t devscreen[screensize];

// Opens the five files in their fixed order, then the four record buffers.
void openall() {
  compfile = rfopen(compname, complen, nullptr);
  deffile = rfopen(defname, deflen, nullptr);
  questfile = rfopen(questname, questlen, nullptr);
  ansfile = rfopen(ansname, anslen, nullptr);
  tallyfile = rfopen(tallyname, tallylen, nullptr);
  comprec = static_cast<CompletionRecord*>(memzget(complen));
  defrec = static_cast<DefinitionRecord*>(memzget(deflen));
  questrec = static_cast<QuestionRecord*>(memzget(questlen));
  ansrec = static_cast<AnswerRecord*>(memzget(anslen));
}

// Closes the files (those never opened are skipped), the report stream (standard
// output is only flushed: the final screen may still be printed there) and the
// screen library.
void closeall() {
  RecFile** files[] = {&compfile, &deffile, &questfile, &ansfile, &tallyfile};
  for (RecFile** f : files) {
    rfclose(*f);
    *f = nullptr;
  }
  rclose();
  rout.stream = stdout;
  rout.tofile = 0;
  scrdone();
}

// Attribute 7, a blank at the cursor, cursor to the bottom row, the start
// screen back when asked, the normal cursor.
void endscreen(int16_t restore) {
  setattr(7);
  scrprintf(" ");
  locate(0, 24);
  if (restore == 1) scrrestore(startscreen, 0, screensize);
  cursorset(1);
}

// 1 when name is one of the five record files (the same file on disk), which
// a report must never overwrite.
int isrecordfile(const char* name) {
  struct stat target;
  if (stat(name, &target) != 0) return 0;
  static const char* const recnames[] = {compname, defname, questname, ansname, tallyname};
  for (const char* rec : recnames) {
    struct stat st;
    if (stat(rec, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
      return 1;
  }
  return 0;
}

// The report stream, the screen and what is shown on it before anything else.
void appstart() {
  rout.stream = stdout;
  scrinit();
  scrsave(startscreen, 0, screensize);
  scrconfig();
  monoimage(image1);
  monoimage(image2);
  monoimage(image3);
  monoimage(usageimage);
  cursorset(0);
}
