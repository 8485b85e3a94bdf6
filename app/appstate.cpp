// The application's shared state, the opening and closing of the record
// files, and the final screen.
#include "app/appstate.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/batch.h"
#include "app/images.h"
#include "app/reportout.h"
#include "recfile/recfile.h"
#include "screen/console.h"
#include "screen/video.h"
#include "support/fatal_log.h"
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

// 1 for one of the five record files, 2 for the error log (the same file on
// disk, by any path or link), which a report must never overwrite. An error
// log that does not exist yet is known by its name in this directory.
int isrecordfile(const char* name) {
  static const char* const kept[] = {compname, defname, questname, ansname, tallyname, logfilename};
  struct stat target;
  if (stat(name, &target) == 0) {
    for (const char* rec : kept) {
      struct stat st;
      if (stat(rec, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
        return rec == logfilename ? 2 : 1;
    }
    return 0;
  }
  std::string path = name;
  size_t slash = path.rfind('/');
  if (path.substr(slash == std::string::npos ? 0 : slash + 1) != logfilename) return 0;
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat d, here;
  return stat(dir.c_str(), &d) == 0 && stat(".", &here) == 0 && d.st_dev == here.st_dev &&
                 d.st_ino == here.st_ino
             ? 2
             : 0;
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
