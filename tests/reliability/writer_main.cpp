// The board's side in the concurrency tests: a process that keeps writing the
// record files while rodazir reads them.
//
//   reliability_writer churn DIR SECONDS
//     transactions for SECONDS: each inserts two answers of a writer user to
//     CLUB SURVEY, raises a FAVORITE COLOR tally and deletes the answers of an
//     earlier committed transaction; every third one is aborted. Committed
//     answers read "COMMITTED n", aborted ones "ABORTED n". Prints
//     "commits N aborts N retries N" at the end; exit 1 on an unexpected status.
//   reliability_writer lock FILE SECONDS
//     holds an exclusive lock on FILE for SECONDS; prints "L" once it holds it.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "pqrecords/layouts.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tools/pqdata/pqdata.h"

namespace {

struct File {
  uint8_t pos[recmgr::posblocksize] = {};
  uint8_t key[255] = {};
};

// Opens a record file; exits on failure.
void openfile(File& f, const std::string& path) {
  std::string name = path;
  std::vector<char> k(name.begin(), name.end());
  k.push_back(0);
  int st = recmgr::call(recmgr::opopen, f.pos, nullptr, nullptr, k.data(), int(k.size()), 0);
  if (st != 0) {
    std::fprintf(stderr, "open %s: status %d\n", path.c_str(), st);
    std::exit(1);
  }
}

// One call on a file with a data buffer.
int call(File& f, int op, void* data, uint16_t len, const void* key, int keylen, int keynum) {
  if (key) std::memcpy(f.key, key, size_t(keylen));
  return recmgr::call(op, f.pos, data, &len, f.key, sizeof f.key, keynum);
}

// The answer of transaction n to question q.
AnswerRecord answer(int n, int16_t q, bool commit) {
  char uid[32], text[32];
  std::snprintf(uid, sizeof uid, "Writer %05d", n);
  std::snprintf(text, sizeof text, "%s %d", commit ? "COMMITTED" : "ABORTED", n);
  return pqdata::makeanswer({"CLUB SURVEY", uid, q, text});
}

// 1 for the statuses of a lock held by a reader or another writer.
int locked(int st) { return st == recmgr::streclocked || st == recmgr::stfilelocked || st == recmgr::sttxn; }

// The writes of transaction n; returns the first status that is not 0.
int writes(File& ans, File& tally, int n, bool commit) {
  for (int16_t q = 0; q < 2; q++) {
    AnswerRecord a = answer(n, q, commit);
    int st = call(ans, recmgr::opinsert, &a, anslen, nullptr, 0, 0);
    if (st) return st;
  }
  TallyRecord t;
  char name[namesize] = "FAVORITE COLOR";
  int st = call(tally, recmgr::opgetequal, &t, tallylen, name, namesize, 0);
  if (st) return st;
  t.counts[0][0] = int16_t(t.counts[0][0] + 1);
  st = call(tally, recmgr::opupdate, &t, tallylen, nullptr, 0, 0);
  if (st || n < 3 || (n - 3) % 3 == 2) return st;
  for (int16_t q = 0; q < 2; q++) {
    AnswerRecord old = answer(n - 3, q, true);
    AnswerKey k;
    std::memcpy(k.name, old.name, namesize);
    std::memcpy(k.uid, old.uid, uidsize);
    k.number = q;
    AnswerRecord got;
    st = call(ans, recmgr::opgetequal, &got, anslen, &k, sizeof k, 0);
    if (st == 0) st = call(ans, recmgr::opdelete, nullptr, 0, nullptr, 0, 0);
    if (st) return st;
  }
  return 0;
}

// Transactions until the time is up.
int churn(const std::string& dir, int seconds) {
  File ans, tally;
  openfile(ans, dir + "/" + ansname);
  openfile(tally, dir + "/" + tallyname);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int commits = 0, aborts = 0, retries = 0;
  for (int n = 0; std::chrono::steady_clock::now() < end; n++) {
    bool commit = n % 3 != 2;
    int st = recmgr::call(recmgr::opbegin, ans.pos, nullptr, nullptr, nullptr, 0, 0);
    if (st == 0) st = writes(ans, tally, n, commit);
    int done = commit && st == 0 ? recmgr::call(recmgr::opend, ans.pos, nullptr, nullptr, nullptr, 0, 0)
                                 : recmgr::call(recmgr::opabort, ans.pos, nullptr, nullptr, nullptr, 0, 0);
    if (st == 0) st = done;
    if (st != 0 && !locked(st)) {
      std::fprintf(stderr, "transaction %d: status %d\n", n, st);
      return 1;
    }
    if (st != 0) {
      // A reader held the file: this transaction did not happen; do it again.
      retries++;
      n--;
    } else if (commit) {
      commits++;
    } else {
      aborts++;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::printf("commits %d aborts %d retries %d\n", commits, aborts, retries);
  return 0;
}

// Holds an exclusive lock on the database of a record file.
int lock(const std::string& file, int seconds) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot lock %s\n", file.c_str());
    return 1;
  }
  std::printf("L\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: reliability_writer churn DIR SECONDS | lock FILE SECONDS\n");
    return 2;
  }
  std::string what = argv[1];
  if (what == "churn") return churn(argv[2], std::atoi(argv[3]));
  if (what == "lock") return lock(argv[2], std::atoi(argv[3]));
  return 2;
}
