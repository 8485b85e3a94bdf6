// page_bench q|p NAME | page_bench u NAME UID: one report in interactive use
// on the record files of the current directory, with the headless display
// and a key ready at every prompt, screen destination (17 lines a page).
// Prints "pages N median_ms M worst_ms W": the time from one prompt's key to
// the next prompt, taken at the first record-file call after each prompt (a
// page without such a call is counted together with the next one, which can
// only make the worst page look slower).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "platform/headless.h"
#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "recmgr/recmgr.h"
#include "screen/video.h"

namespace {

using Clock = std::chrono::steady_clock;
std::vector<Clock::time_point> marks;  // first call after each prompt
uint32_t seen = 0;

int timedengine(int op, uint8_t* pos, void* data, uint16_t* datalen, void* key, int keylen,
                int keynum) {
  if (rwaits() != seen) {
    seen = rwaits();
    marks.push_back(Clock::now());
  }
  return recmgr::call(op, pos, data, datalen, key, keylen, keynum);
}

// Reads a record by key 0 into buf; 1 when found.
int lookup(RecFile* f, void* buf, const void* key) {
  rfuse(f);
  int found = rfobtain(buf, key, 0, 5, 0);
  rfback();
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (argv[1][0] == 'u' && argc < 4)) {
    std::fprintf(stderr, "usage: page_bench q|p NAME | page_bench u NAME UID\n");
    return 2;
  }
  platform::startheadless();
  scrinit();
  openall();
  char name[namesize] = {};
  std::strncpy(name, argv[2], namesize - 1);
  if (!lookup(deffile, defrec, name)) return 1;
  if (argv[1][0] == 'u') {
    char key[complen] = {};
    std::strncpy(key, argv[3], uidsize - 1);
    std::strncpy(key + uidsize, argv[2], namesize - 1);
    if (!lookup(compfile, comprec, key)) return 1;
    std::strncpy(uidtext, argv[3], uidsize - 1);
  }
  rout = {0, 17, -1, stdout, "", ""};
  for (int i = 0; i < 200000; i++) platform::queuekey(' ');
  rfengineset(timedengine);
  seen = rwaits();
  auto start = Clock::now();
  switch (argv[1][0]) {
    case 'q': questreport(1); break;
    case 'p': pollreport(1); break;
    default: userreport(1); break;
  }
  marks.push_back(Clock::now());
  rfengineset(nullptr);
  std::vector<double> pages;
  Clock::time_point from = start;
  for (Clock::time_point t : marks) {
    pages.push_back(std::chrono::duration<double, std::milli>(t - from).count());
    from = t;
  }
  if (std::getenv("PAGE_BENCH_SLOW"))  // the slow pages by number, for a closer look
    for (size_t i = 0; i < pages.size(); i++)
      if (pages[i] > 2) std::fprintf(stderr, "page %zu: %.3f ms\n", i + 1, pages[i]);
  std::sort(pages.begin(), pages.end());
  platform::headlessreset();
  scrclear(nullptr, 7);
  closeall();
  std::printf("pages %zu median_ms %.3f worst_ms %.3f\n", pages.size(), pages[pages.size() / 2],
              pages.back());
  return 0;
}
