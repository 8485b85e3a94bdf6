// Tallied questions: the question with its choices, percentages and bars.

#include "app/appstate.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "screen/console.h"
#include "support/text.h"

namespace {

constexpr int barsize = 82;  // the bar buffer: up to 80 cells, terminator, spare
constexpr int barwidth = 22;
constexpr uint8_t fullblock = 219, halfblock = 221;

// The tally record as last read: read once per report, and again after a
// prompt (the file may have changed while the program waited).
struct TallySeen {
  int read = 0, found = 0;
  uint32_t waits = 0;
};
TallySeen seen;

// Reads the definition's tally record into tallybuf unless it is there; 1 found.
int readtally() {
  if (seen.read && seen.waits == rwaits()) return seen.found;
  char key[namesize];
  copypad(key, defrec->name, namesize);
  rfuse(tallyfile);
  seen = {1, rfobtain(&tallybuf, key, 0, recmgr::opgetequal, 0), rwaits()};
  return seen.found;
}

// The definition's tally record in tallybuf; the 16-bit sum of the counts of
// question number (0 when there is no record).
int16_t tallytotal(int16_t number) {
  if (!readtally()) return 0;
  if (number < 0 || number >= questmax) return 0;
  int16_t total = 0;
  for (int k = 0; k < choicecount; k++) total = int16_t(total + tallybuf.counts[number][k]);
  return total;
}

// One choice line: letter, text, and when tallied the percentage and the bar
// (brackets on the screen only).
void choiceline(int k, const char* text, int16_t count, int16_t total, int tallied) {
  setattr(0x1B);
  rprintf("\n%c", 'A' + k);
  setattr(0x1E);
  rprintf(" ... %-35.35s", text);
  if (!tallied) return;
  setattr(0x1A);
  rprintf(" %s ", pcttext(count, total));
  setattr(0x1F);
  scrprintf("[");
  setattr(0x1E);
  rprintf("%-22.22s", bartext(barwidth, count, total));
  setattr(0x1F);
  scrprintf("]");
}

}  // namespace

void tallyforget() { seen = TallySeen{}; }

int16_t istallied() { return int16_t(istalliedtype(questrec->type)); }

int16_t showtally(int16_t interactive) {
  int16_t number = questrec->number;
  int16_t total = tallytotal(number);
  int tallied = total != 0;
  if (rsink()) rsink()->tallied(total);
  setattr(0x1F);
  if (defrec->type == 1)
    rprintf("\nQuestion #%d (%d response%s):\n", number + 1, total, total == 1 ? "" : "s");
  else
    rprintf("\nQuestion #%d:\n", number + 1);
  setattr(0x1A);
  rprintf("%s\n", questrec->text);
  rout.count = int16_t(rout.count + 2);
  for (int k = 0; k < choicecount; k++) {
    const char* text = questrec->choices[k];
    if (text[0]) {
      rout.count++;
      int16_t count = tallied ? tallybuf.counts[number][k] : 0;
      choiceline(k, text, count, total, tallied);
    }
    if (interactive && rout.count > rout.lines && !rpause(0)) return 0;
  }
  return 1;
}

char* pcttext(int16_t count, int16_t total) {
  int32_t whole = 0, tenths = 0;
  if (total != 0) {
    whole = 100 * int32_t(count) / total;
    int32_t permille = 1000 * int32_t(count) / total;
    tenths = permille - 10 * (permille / 10);
  }
  return spr("(%3ld.%1.1ld%%)", long(whole), long(tenths));
}

int64_t barhalves(int16_t width, int32_t count, int32_t total) {
  int64_t h = 0;
  if (total != 0) h = (2 * int64_t(width) * count + (total >> 1)) / total;
  if (h > 2 * width) h = 2 * width;
  if (h < 0) h = 0;
  return h;
}

// Half cells by barhalves; full blocks, a half block when
// odd, blanks to the width. Never more than the buffer holds.
char* bartext(int16_t width, int32_t count, int32_t total) {
  static char bar[barsize];
  int64_t h = barhalves(width, count, total);
  if (h > 160) h = 160;
  int n = 0;
  for (int64_t i = 0; i < h / 2; i++) bar[n++] = char(fullblock);
  if (h & 1) bar[n++] = char(halfblock);
  for (int64_t i = 0; i < (2 * int64_t(width) - h) / 2 && n < barsize - 2; i++) bar[n++] = ' ';
  bar[n] = 0;
  return bar;
}
