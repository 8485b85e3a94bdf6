// plainreport q|p|u NAME [UID] OUT: the three batch reports written straight
// from the record files' SQLite tables, as a competent user would write them
// without the record manager: prepared statements, one read transaction per
// file, key-range scans of the index table (rmidx: key number, sort image,
// record id) joined to the records (rmrec). The report file holds the same
// bytes as rodazir's: a date line, then the report, CR LF line ends. Used by
// bench/run as the plain-program baseline; with PLAINREPORT_PAGES set it also
// prints the pages it read and the bytes it wrote.
#include <sqlite3.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/records.h"

namespace {

sqlite3* opendb(const char* file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "plainreport: cannot open %s\n", file);
    std::exit(1);
  }
  // PLAINREPORT_PAGES: a cache that holds every page, so that its misses count
  // the pages the report reads.
  if (std::getenv("PLAINREPORT_PAGES")) sqlite3_exec(db, "PRAGMA cache_size=-4000000", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  return db;
}

// Records of key 0 whose sort image lies in [lo, hi], in key order.
struct Range {
  sqlite3_stmt* q = nullptr;
  Range(sqlite3* db, const std::string& lo, const std::string& hi) {
    sqlite3_prepare_v2(db,
                       "SELECT r.data FROM rmidx i JOIN rmrec r ON r.id = i.id "
                       "WHERE i.k = 0 AND i.sk >= ?1 AND i.sk <= ?2 ORDER BY i.sk, i.seq",
                       -1, &q, nullptr);
    sqlite3_bind_blob(q, 1, lo.data(), int(lo.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(q, 2, hi.data(), int(hi.size()), SQLITE_TRANSIENT);
  }
  ~Range() { sqlite3_finalize(q); }
  // The next record copied into rec (len bytes, zero-filled); false at the end.
  bool next(void* rec, size_t len) {
    if (sqlite3_step(q) != SQLITE_ROW) return false;
    size_t n = size_t(sqlite3_column_bytes(q, 0));
    std::memset(rec, 0, len);
    std::memcpy(rec, sqlite3_column_blob(q, 0), n < len ? n : len);
    return true;
  }
};

std::string padded(const char* text, size_t width) {
  std::string s(width, '\0');
  std::memcpy(s.data(), text, std::min(std::strlen(text), width - 1));
  return s;
}
std::string number(int16_t n) {  // sort image of a signed 16-bit key segment
  uint16_t v = uint16_t(n) ^ 0x8000;
  return std::string{char(v >> 8), char(v & 0xFF)};
}

// The report text with LF line ends, turned into CR LF when written.
std::string out;
void put(const char* format, ...) __attribute__((format(printf, 1, 2)));
void put(const char* format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  out.append(buf, size_t(n < int(sizeof buf) ? n : int(sizeof buf) - 1));
}
void crtolf(char* t) {
  for (; *t; t++)
    if (*t == '\r') *t = '\n';
}

struct Data {
  sqlite3 *defs = nullptr, *quests = nullptr, *answers = nullptr, *tallies = nullptr, *comps = nullptr;
  DefinitionRecord def{};
  std::vector<QuestionRecord> questions;  // numbers 0 to 99, key order
  TallyRecord tally{};
  bool hastally = false;
};

// The definition, its questions 0 to 99 and its tally record.
bool readdefinition(Data& d, const char* name) {
  std::string key = padded(name, namesize);
  if (!Range(d.defs, key, key).next(&d.def, sizeof d.def) || (d.def.flags & 1)) return false;
  Range qs(d.quests, key + number(0), key + number(questmax - 1));
  QuestionRecord q;
  while (qs.next(&q, sizeof q)) {
    q.text[qtextsize - 1] = 0;
    crtolf(q.text);
    d.questions.push_back(q);
  }
  d.hastally = Range(d.tallies, key, key).next(&d.tally, sizeof d.tally);
  return true;
}

const char* word(const Data& d) { return d.def.type == 1 ? "Poll" : "Questionnaire"; }

// One question as the summary reports print it.
void question(const Data& d, const QuestionRecord& q, bool quest) {
  int t = q.type;
  if (t == 4 || t == 7 || t == 8) {
    int16_t total = 0;
    if (d.hastally)
      for (int k = 0; k < choicecount; k++) total = int16_t(total + d.tally.counts[q.number][k]);
    if (d.def.type == 1) put("\nQuestion #%d (%d response%s):\n", q.number + 1, total, total == 1 ? "" : "s");
    else put("\nQuestion #%d:\n", q.number + 1);
    put("%s\n", q.text);
    for (int k = 0; k < choicecount; k++) {
      if (!q.choices[k][0]) continue;
      put("\n%c ... %-35.35s", 'A' + k, q.choices[k]);
      if (total == 0) continue;
      int32_t c = d.tally.counts[q.number][k];
      int32_t permille = 1000 * c / total;
      put(" (%3ld.%1.1ld%%) ", long(100 * c / total), long(permille - 10 * (permille / 10)));
      int64_t h = (44 * int64_t(c) + (total >> 1)) / total;
      h = h < 0 ? 0 : h > 44 ? 44 : h;
      out.append(size_t(h / 2), char(219));
      if (h & 1) out += char(221);
      out.append(size_t((44 - h) / 2), ' ');
    }
  } else if (quest) {
    put("\nQuestion #%d:\n%s\n", q.number + 1, q.text);
  }
  put("\n");
}

// Every user's answers to the questionnaire, up to the first missing number.
void answers(const Data& d) {
  int limit = 0;
  while (limit < int(d.questions.size()) && d.questions[size_t(limit)].number == limit) limit++;
  std::string key = padded(d.def.name, namesize);
  Range as(d.answers, key, key + std::string(uidsize + 2, '\xff'));
  AnswerRecord a;
  char uid[uidsize + 1] = "";
  bool first = true;
  while (as.next(&a, sizeof a)) {
    if (std::memcmp(a.uid, uid, uidsize) != 0) std::memcpy(uid, a.uid, uidsize), first = true;
    if (a.number < 0 || a.number >= limit) continue;
    a.text[atextsize - 1] = 0;
    a.uid[uidsize - 1] = 0;
    crtolf(a.text);
    if (first) put("\nAnswers for User-ID \"%s\":\n\n", a.uid), first = false;
    put("Question #%d: %s\n", a.number + 1, a.text);
  }
}

// The user report of uid.
void userreport(Data& d, const char* name, const char* uid) {
  CompletionRecord c;
  std::string ck = padded(uid, uidsize) + padded(name, namesize);
  if (!Range(d.comps, ck, ck).next(&c, sizeof c) || !readdefinition(d, name)) return;
  c.uid[uidsize - 1] = 0;
  put("\nUser Report for \"%s\", %s %s:\n", c.uid, word(d), d.def.name);
  std::string key = padded(name, namesize) + padded(uid, uidsize);
  Range as(d.answers, key + number(0), key + number(questmax - 1));
  AnswerRecord a;
  size_t qi = 0;
  while (as.next(&a, sizeof a)) {
    while (qi < d.questions.size() && d.questions[qi].number < a.number) qi++;
    if (qi == d.questions.size() || d.questions[qi].number != a.number) continue;
    a.text[atextsize - 1] = 0;
    crtolf(a.text);
    put("\nAnswer for Question #%d: %s\n", a.number + 1,
        d.questions[qi].type == 3 ? "<Display Only>" : a.text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argv[1][0] == 'u' && argc < 5)) {
    std::fprintf(stderr, "usage: plainreport q|p NAME OUT | plainreport u NAME UID OUT\n");
    return 2;
  }
  char kind = argv[1][0];
  Data d;
  d.defs = opendb(defname), d.quests = opendb(questname), d.answers = opendb(ansname);
  d.tallies = opendb(tallyname), d.comps = opendb(compname);
  if (kind == 'u') {
    userreport(d, argv[2], argv[3]);
  } else if (readdefinition(d, argv[2])) {
    put("\nReport for %s '%s':\n", word(d), d.def.name);
    for (const QuestionRecord& q : d.questions) question(d, q, kind == 'q');
    if (kind == 'q') answers(d);
  }
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S\n", std::localtime(&now));
  std::string file;
  file.reserve(out.size() * 9 / 8 + 64);
  std::string first(stamp);
  for (const std::string* s : {&first, &out})
    for (char ch : *s) {
      if (ch == '\n') file += '\r';
      file += ch;
    }
  if (std::getenv("PLAINREPORT_PAGES")) {
    long pages = 0;
    for (sqlite3* db : {d.defs, d.quests, d.answers, d.tallies, d.comps}) {
      int cur = 0, high = 0;
      sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &cur, &high, 0);
      pages += cur;
    }
    std::printf("pages %ld bytes %zu\n", pages, file.size());
  }
  FILE* f = std::fopen(argv[argc - 1], "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) return 1;
  return 0;
}
