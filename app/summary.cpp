// The poll and questionnaire summary reports.
//
// The answer section lists, for every User-ID of the answer file in key 2
// order, that user's answers from question number 0 up to the first number
// without a question record. The probe walk does exactly that: it visits
// every distinct key 2 value and looks every covered question up for it. The
// range walk reaches the same lines through one key 0 range of the
// definition's answers (name, User-ID, number): only users who answered the
// definition, question records looked up once until the next prompt. It is
// taken when both files have the standard key layout (exact byte order, no
// duplicates on answer key 0), else the probe walk runs.
//
// What the range walk keeps of the probe walk:
// - A probe key is built from the key 2 value with copypad, so it matches only
//   an answer whose User-ID field is zero after its text ("clean"); answers
//   with other bytes there are never listed.
// - Key 2 values that copypad to the same clean User-ID (bytes after the text
//   differ) are separate visits: each lists that user's answers again. They
//   follow the clean value directly in key 2 order; after each visit one
//   key-only Get Greater on key 2 finds the next of them. That query goes
//   through a second open of the answer file, so the key 0 walk keeps its
//   place: the Get Next that ends a user's answers has found the next user's
//   first answer, and only another visit of the same user goes back.
// - Question numbers are checked in increasing order per user, as the probe
//   walk looks them up; a prompt forgets what was looked up, since the files
//   may change while the program waits.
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
#include "support/text.h"

namespace {

using recmgr::opgetequal, recmgr::opgetnext, recmgr::opgetgreater, recmgr::opgetge, recmgr::opgetfirst;
constexpr int16_t keyonlygreater = recmgr::opgetgreater + recmgr::keyonlybias;

int road = answerfast;  // answerroadset
int taken = -1;         // answerroadtaken

// Question records of the definition looked up since the last prompt: known[n]
// when number n was looked up, present[n] when it has a record.
struct QuestionSeen {
  uint32_t waits = 0;
  uint8_t known[questmax] = {};
  uint8_t present[questmax] = {};
};
QuestionSeen seen;

// Forgets every looked-up question.
void forgetquestions() {
  seen = QuestionSeen{};
  seen.waits = rwaits();
}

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

// A key value in a buffer of the longest key, zero after its bytes: the
// record manager is given as many bytes as the file's key has, which may be
// more than the value's structure holds.
struct PaddedKey {
  uint8_t bytes[recmgr::maxkeylen] = {};
  PaddedKey(const void* value, size_t n) { std::memcpy(bytes, value, n); }
};

// Looks up question number of the definition into the question buffer; 1 found.
int findquestion(int16_t number) {
  QuestionKey key;
  questkey(&key, defrec->name, number);
  rfuse(questfile);
  PaddedKey padded(&key, sizeof key);
  int found = rfobtain(questrec, padded.bytes, 0, opgetequal, 0);
  if (found) questrec->text[qtextsize - 1] = 0;
  if (seen.waits != rwaits()) forgetquestions();
  if (number >= 0 && number < questmax) seen.known[number] = 1, seen.present[number] = uint8_t(found);
  return found;
}

// 1 when question number has a record: looked up unless it was since the
// last prompt.
int questionthere(int16_t number) {
  if (number < 0 || number >= questmax) return 0;
  if (seen.waits != rwaits()) forgetquestions();
  if (seen.known[number]) return seen.present[number];
  return findquestion(number);
}

// The questionnaire report's plain question: number and text.
void plainquestion() {
  if (rsink()) rsink()->plain();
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

// One answer line of the listing from the answer buffer (the header first
// when first is set, then cleared); 0 when ESC was pressed at its prompt.
int answerline(int16_t interactive, int* first, int16_t number) {
  ansrec->text[atextsize - 1] = 0;
  ansrec->uid[uidsize - 1] = 0;
  if (*first) {
    setattr(0x1F);
    rprintf("\nAnswers for User-ID \"%s\":\n\n", ansrec->uid);
    rout.count = int16_t(rout.count + 4);
    *first = 0;
  }
  rout.count = int16_t(rout.count + crtolf(ansrec->text));
  if (rsink()) rsink()->listed(number);
  setattr(0x1A);
  rprintf("Question #%d: %s\n", number + 1, ansrec->text);
  int16_t before = rout.count++;
  return !(before > rout.lines && interactive && !rpause(0));
}

// Probe walk: the answers of one user, for the questions from number 0 up to
// the first missing one; 0 when ESC was pressed at a prompt.
int probeanswers(int16_t interactive, const char* uid) {
  int first = 1;
  for (int16_t number = 0; number < questmax && findquestion(number); number++) {
    AnswerKey key;
    answerkey(&key, defrec->name, uid, questrec->number);
    rfuse(ansfile);
    PaddedKey padded(&key, sizeof key);
    int found = rfobtain(ansrec, padded.bytes, 0, opgetequal, 0);
    if (found && !answerline(interactive, &first, questrec->number)) return 0;
    rfback();
  }
  return 1;
}

// Probe walk: every User-ID of the answer file in key 2 order; 0 on ESC.
int probesection(int16_t interactive) {
  taken = answerprobe;
  rfuse(ansfile);
  int found = rfobtain(ansrec, nullptr, 2, opgetfirst, 0);
  while (found) {
    char uid[uidsize];
    std::memcpy(uid, ansrec->uid, uidsize);
    if (!probeanswers(interactive, uid)) return 0;
    rfuse(ansfile);
    PaddedKey padded(uid, uidsize);
    found = rfobtain(ansrec, padded.bytes, 2, opgetgreater, 0);
    // A key 2 with more than the User-ID has values after this one for the
    // same user: the next User-ID is after them.
    while (found && std::memcmp(ansrec->uid, uid, uidsize) == 0) found = rfobtain(ansrec, nullptr, 2, opgetnext, 0);
  }
  return 1;
}

// 1 when a key segment is the given field, compared byte by byte (string) or
// as a signed number (integer), ascending, never null.
int plainsegment(const RfSegment& s, uint16_t position, uint16_t length, int integer) {
  using namespace recmgr;
  constexpr uint16_t unusual = kfnullall | kfacs | kfdesc | kfnullany | kfnocase;
  if (s.position != position || s.length != length || (s.flags & unusual)) return 0;
  if (integer) return (s.flags & kfext) && s.type == ktinteger;
  return (s.flags & kfext) ? s.type == ktstring : !(s.flags & kfbinary);
}

// 1 when the answer and question files have the key layout the range walk
// relies on: answer key 0 name, User-ID, number without duplicates, key 2 the
// User-ID, question key 0 name and number.
int rangelayout() {
  RfSegment k0[4], k2[2], q0[3];
  rfuse(ansfile);
  int a0 = rfsegments(0, k0, 4), a2 = rfsegments(2, k2, 2);
  rfback();
  rfuse(questfile);
  int n0 = rfsegments(0, q0, 3);
  rfback();
  if (a0 != 3 || a2 != 1 || n0 != 2) return 0;
  for (int i = 0; i < 3; i++)
    if (k0[i].flags & recmgr::kfdup) return 0;
  return plainsegment(k0[0], 3, namesize, 0) && plainsegment(k0[1], 29, uidsize, 0) &&
         plainsegment(k0[2], 1, 2, 1) && plainsegment(k2[0], 29, uidsize, 0) &&
         plainsegment(q0[0], 3, namesize, 0) && plainsegment(q0[1], 1, 2, 1);
}

// 1 when a User-ID field is what copypad makes of its text (zero after it).
int cleanuid(const char* uid) {
  size_t n = strnlen(uid, uidsize);
  if (n == uidsize) return 0;
  for (size_t i = n; i < uidsize; i++)
    if (uid[i]) return 0;
  return 1;
}

// The next answer of the key 0 range into the answer buffer; 1 while it
// belongs to the definition (name field as in the range key).
int nextinrange(const AnswerKey& from, int16_t op, const AnswerKey* key) {
  rfuse(ansfile);
  int found = rfobtain(ansrec, key, 0, op, 0);
  rfback();
  return found && std::memcmp(ansrec->name, from.name, namesize) == 0;
}

// One visit of a user (clean User-ID uid) starting at the answer in the
// buffer: its covered answers, then found tells whether the buffer holds the
// next answer of the range. 0 when ESC was pressed at a prompt.
int rangeuser(int16_t interactive, const AnswerKey& from, const char* uid, int* found) {
  int first = 1, stopped = 0;
  int16_t upto = -1;  // numbers 0 to upto have question records
  while (*found && std::memcmp(ansrec->uid, uid, uidsize) == 0) {
    int16_t number = ansrec->number;
    while (!stopped && upto < number) {
      if (questionthere(int16_t(upto + 1))) upto++;
      else stopped = 1;
    }
    if (!stopped && number >= 0 && !answerline(interactive, &first, number)) return 0;
    *found = nextinrange(from, opgetnext, nullptr);
  }
  return 1;
}

// The key 2 value after visit when it still copies to the clean User-ID uid:
// then visit becomes it and 1 is returned. The query goes through keys, a
// second open of the answer file (or the answer file itself).
int nextvisit(RecFile* keys, const char* uid, char* visit) {
  rfuse(keys);
  int found = rfquery(visit, 2, keyonlygreater);
  char probe[uidsize];
  if (found) copypad(probe, rfcur->keybuf, uidsize);
  if (found && std::memcmp(probe, uid, uidsize) == 0) std::memcpy(visit, rfcur->keybuf, uidsize);
  else found = 0;
  rfback();
  return found;
}

// The second open of the answer file for the key 2 queries of the range
// walk, closed when the walk ends; the answer file itself when the name
// cannot be opened again or now leads to another file (removed or replaced
// while a prompt waited).
class KeyTwoOpen {
 public:
  KeyTwoOpen() : own(rfopenif(ansname, anslen, nullptr)) {
    if (!own) return;
    rfback();
    if (!rfsamefile(own, ansfile)) close();
  }
  ~KeyTwoOpen() { close(); }
  KeyTwoOpen(const KeyTwoOpen&) = delete;
  KeyTwoOpen& operator=(const KeyTwoOpen&) = delete;
  RecFile* file() const { return own ? own : ansfile; }
  // 1 when the queries keep off the answer file's position block.
  int apart() const { return own != nullptr; }

 private:
  void close() {
    if (!own) return;
    rfuse(own);
    rfclose(own);
    rfback();
    own = nullptr;
  }
  RecFile* own;
};

// Range walk over the definition's answers; 0 on ESC.
int rangesection(int16_t interactive) {
  taken = answerfast;
  KeyTwoOpen keys;
  AnswerKey from;
  answerkey(&from, defrec->name, "", 0);
  int found = nextinrange(from, opgetge, &from);
  while (found) {
    if (!cleanuid(ansrec->uid)) {
      found = nextinrange(from, opgetnext, nullptr);
      continue;
    }
    char uid[uidsize], visit[uidsize];
    std::memcpy(uid, ansrec->uid, uidsize);
    std::memcpy(visit, uid, uidsize);
    for (;;) {
      if (!rangeuser(interactive, from, uid, &found)) return 0;
      if (!nextvisit(keys.file(), uid, visit)) break;
      AnswerKey again;
      answerkey(&again, defrec->name, uid, 0);
      found = nextinrange(from, opgetge, &again);
    }
    if (keys.apart()) continue;  // found: the answer after uid's, or none
    // The query moved the answer file's key 0 place: back past uid.
    AnswerKey past;
    answerkey(&past, defrec->name, uid, INT16_MAX);
    found = nextinrange(from, opgetgreater, &past);
  }
  return 1;
}

// The answer section by the road the files allow; 0 on ESC.
int answersection(int16_t interactive) {
  if (road == answerfast && rangelayout()) return rangesection(interactive);
  return probesection(interactive);
}

}  // namespace

void pollreport(int16_t interactive) {
  forgetquestions();
  tallyforget();
  reportframe("Poll", 2);
  questsection(interactive, 0);
  restorescreen(interactive);
}

void questreport(int16_t interactive) {
  forgetquestions();
  tallyforget();
  reportframe("Questionnaire", 3);
  if (questsection(interactive, 1) && answersection(interactive) && interactive) rpause(1);
  restorescreen(interactive);
}

// Chooses the answer section's road.
void answerroadset(int which) { road = which; }

int answerroadtaken() { return taken; }
