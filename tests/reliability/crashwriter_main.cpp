// The writer of the crash tests: changes the board's files through the
// engine's entry point, one committed step after another, so that a kill at
// any write leaves the files at the end of one of the steps.
//
//   reliability_crashwriter DIR [STEPS]
//     1 Insert: an answer of "Zed Crash" to CLUB SURVEY question 1
//     2 Update: the FAVORITE COLOR tally, question 1's first count raised
//     3 Delete: Ann Lee's answer to CLUB SURVEY question 2
//     4 a transaction of several records: two more answers of "Zed Crash"
//       inserted, John Doe's answer to question 2 changed, Ann Lee's first
//       answer deleted
//   Runs the first STEPS steps (all four without it); exit 1 on any status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pqrecords/layouts.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tools/pqdata/pqdata.h"

namespace {

struct File {
  uint8_t pos[recmgr::posblocksize] = {};
  uint8_t key[255] = {};
};

// Ends the program when a call fails.
void check(int st, const char* what) {
  if (st == 0) return;
  std::fprintf(stderr, "%s: status %d\n", what, st);
  std::exit(1);
}

void openfile(File& f, const std::string& path) {
  std::vector<char> k(path.begin(), path.end());
  k.push_back(0);
  check(recmgr::call(recmgr::opopen, f.pos, nullptr, nullptr, k.data(), int(k.size()), 0), "open");
}

// One call with a data buffer and, when given, a key value.
int call(File& f, int op, void* data, uint16_t len, const void* key, int keylen, int keynum) {
  if (key) std::memcpy(f.key, key, size_t(keylen));
  return recmgr::call(op, f.pos, data, &len, f.key, sizeof f.key, keynum);
}

void insert(File& ans, const pqdata::Answer& a) {
  AnswerRecord r = pqdata::makeanswer(a);
  check(call(ans, recmgr::opinsert, &r, anslen, nullptr, 0, 0), "insert");
}

// Positions on an answer by its key 0 value and fills r.
void find(File& ans, const char* uid, int16_t number, AnswerRecord& r) {
  AnswerKey k = {};
  std::memcpy(k.name, "CLUB SURVEY", sizeof "CLUB SURVEY");
  std::memcpy(k.uid, uid, std::strlen(uid) + 1);
  k.number = number;
  check(call(ans, recmgr::opgetequal, &r, anslen, &k, sizeof k, 0), "get equal");
}

void remove(File& ans, const char* uid, int16_t number) {
  AnswerRecord r;
  find(ans, uid, number, r);
  check(call(ans, recmgr::opdelete, nullptr, 0, nullptr, 0, 0), "delete");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  int steps = argc > 2 ? std::atoi(argv[2]) : 4;
  File ans, tally;
  openfile(ans, pqdata::filepath(dir, ansname));
  openfile(tally, pqdata::filepath(dir, tallyname));
  if (steps >= 1) insert(ans, {"CLUB SURVEY", "Zed Crash", 0, "Zed"});
  if (steps >= 2) {
    TallyRecord t;
    char name[namesize] = "FAVORITE COLOR";
    check(call(tally, recmgr::opgetequal, &t, tallylen, name, namesize, 0), "get tally");
    t.counts[0][0] = int16_t(t.counts[0][0] + 1);
    check(call(tally, recmgr::opupdate, &t, tallylen, nullptr, 0, 0), "update");
  }
  if (steps >= 3) remove(ans, "Ann Lee", 1);
  if (steps >= 4) {
    check(recmgr::call(recmgr::opbegin, ans.pos, nullptr, nullptr, nullptr, 0, 0), "begin");
    insert(ans, {"CLUB SURVEY", "Zed Crash", 1, "C"});
    insert(ans, {"CLUB SURVEY", "Amy New", 0, "Amy\rNew"});
    AnswerRecord r;
    find(ans, "John Doe", 1, r);
    std::memset(r.text, 0, atextsize);
    r.text[0] = 'C';
    check(call(ans, recmgr::opupdate, &r, anslen, nullptr, 0, 0), "update in the transaction");
    remove(ans, "Ann Lee", 0);
    check(recmgr::call(recmgr::opend, ans.pos, nullptr, nullptr, nullptr, 0, 0), "end");
  }
  return 0;
}
