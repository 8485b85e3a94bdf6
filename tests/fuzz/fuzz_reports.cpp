// The three reports over record contents of any bytes: question, answer,
// tally and completion records with any texts (terminated or not), question
// numbers and types of any value, tally counts of any value. The records are
// written into real record files; the reports then read them by key as the
// program does. A fatal error here is a finding: the files are sound, so every
// lookup must answer found or not found.
//
// Input: byte 0 flags (bits 0-1 report: user, poll, questionnaire; bit 2
// interactive, with Enter queued for the prompts; bit 3 output also to a
// stream), bytes 1-2 the definition type, then up to 25 name bytes ended by a
// zero, then records: a kind byte (question, answer, tally, completion), a
// length byte, and that many content bytes, repeated to fill the record.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/records.h"
#include "app/reportout.h"
#include "app/reports.h"
#include "platform/headless.h"
#include "recfile/recfile.h"
#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "support/memory.h"
#include "tests/common/tempdir.h"
#include "tests/fuzz/fuzzcommon.h"
#include "tools/pqdata/pqdata.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  // Next byte, 0 once the input is used up.
  uint8_t byte() {
    if (!n) return 0;
    n--;
    return *p++;
  }
};

struct Records {
  std::vector<std::string> quest, ans, tally, comp;
  std::string def;
  std::string name;  // 26 bytes, zero-filled
  std::string uid;   // User-ID of the user report
};

// length bytes of content repeated (zeros when there is none).
std::string fill(const std::string& content, size_t length) {
  std::string r(length, '\0');
  if (!content.empty())
    for (size_t i = 0; i < length; i++) r[i] = content[i % content.size()];
  return r;
}

// Splits the input into the definition and the records of the four files;
// every record carries the definition's name so that the reports reach it.
Records parse(Input in, int16_t type) {
  Records r;
  r.name.assign(26, '\0');
  for (int i = 0; i < 25; i++) {
    uint8_t c = in.byte();
    if (!c) break;
    r.name[i] = char(c);
  }
  r.def = fill("", deflen);
  std::memcpy(r.def.data(), r.name.data(), namesize);
  std::memcpy(r.def.data() + 66, &type, 2);
  for (int count = 0; in.n && count < 24; count++) {
    int kind = in.byte() % 4;
    size_t len = in.byte();
    std::string content;
    while (len-- && in.n) content += char(in.byte());
    if (kind == 0) {
      r.quest.push_back(fill(content, questlen));
      std::memcpy(r.quest.back().data() + 2, r.name.data(), namesize);
    } else if (kind == 1) {
      r.ans.push_back(fill(content, anslen));
      std::memcpy(r.ans.back().data() + 2, r.name.data(), namesize);
    } else if (kind == 2) {
      r.tally.push_back(fill(content, tallylen));
      std::memcpy(r.tally.back().data(), r.name.data(), namesize);
    } else {
      r.uid = fill(content, uidsize);
    }
  }
  r.comp.push_back(r.uid.empty() ? fill("", complen) : r.uid + r.name);
  return r;
}

// Inserts records into one of the five files (duplicate keys are refused by
// the file and simply left out).
void insertall(const char* file, const std::vector<std::string>& recs) {
  uint8_t pos[recmgr::posblocksize] = {};
  std::string path = fuzzing::workdir() + "/" + file;
  std::vector<char> key(path.begin(), path.end());
  key.push_back(0);
  if (recmgr::call(recmgr::opopen, pos, nullptr, nullptr, key.data(), int(key.size()), 0))
    __builtin_trap();
  for (const std::string& rec : recs) {
    std::string data = rec;
    uint16_t len = uint16_t(data.size());
    uint8_t kb[255];
    int st = recmgr::call(recmgr::opinsert, pos, data.data(), &len, kb, sizeof kb, 0);
    if (st != 0 && st != recmgr::stdupkey) __builtin_trap();
  }
  recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0);
}

// The five files with the records of the input.
void build(const Records& r) {
  pqdata::createfiles(fuzzing::workdir());
  insertall(compname, r.comp);
  insertall(defname, {r.def});
  insertall(questname, r.quest);
  insertall(ansname, r.ans);
  insertall(tallyname, r.tally);
}

struct Run {
  int report;
  int16_t interactive;
  int found = 0;
};

// Opens the files, reads the definition (and completion) as the batch runs
// do, runs the report, closes the files.
void runreport(void* arg) {
  Run* run = static_cast<Run*>(arg);
  compfile = rfopen(compname, complen, nullptr);
  deffile = rfopen(defname, deflen, nullptr);
  questfile = rfopen(questname, questlen, nullptr);
  ansfile = rfopen(ansname, anslen, nullptr);
  tallyfile = rfopen(tallyname, tallylen, nullptr);
  rfuse(compfile);
  if (rfobtain(comprec, nullptr, 0, recmgr::opgetfirst, 0)) {
    std::memcpy(uidtext, comprec->uid, uidsize);
    uidtext[uidsize - 1] = 0;
    rfuse(deffile);
    run->found = rfobtain(defrec, comprec->name, 0, recmgr::opgetequal, 0);
    defrec->name[namesize - 1] = 0;
  }
  if (run->found) {
    if (run->report == 0) userreport(run->interactive);
    else if (run->report == 1) pollreport(run->interactive);
    else questreport(run->interactive);
  }
  RecFile** files[] = {&compfile, &deffile, &questfile, &ansfile, &tallyfile};
  for (RecFile** f : files) rfclose(*f), *f = nullptr;
}

// Record buffers and the report stream, once.
void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  comprec = static_cast<CompletionRecord*>(memzget(complen));
  defrec = static_cast<DefinitionRecord*>(memzget(deflen));
  questrec = static_cast<QuestionRecord*>(memzget(questlen));
  ansrec = static_cast<AnswerRecord*>(memzget(anslen));
  rout.stream = std::fopen("/dev/null", "w");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::setup();
  prepare();
  Input in{data, size};
  uint8_t flags = in.byte();
  int16_t type = int16_t(in.byte() | (in.byte() << 8));
  Records r = parse(in, type);
  build(r);
  Run run{(flags & 3) % 3, int16_t((flags >> 2) & 1)};
  platform::headlessreset();
  if (run.interactive)
    for (int i = 0; i < 40; i++) platform::queuekey(13);
  rout.tofile = (flags >> 3) & 1;
  rout.lines = 17;
  rout.count = -1;
  if (!fuzzing::guarded(runreport, &run)) {
    std::fprintf(stderr, "fatal error on sound record files\n");
    __builtin_trap();
  }
  return 0;
}
