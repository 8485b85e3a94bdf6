// Creating the five record files and inserting records into them.
#include "tools/pqdata/pqdata.h"

#include <cstring>
#include <stdexcept>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tools/pqdata/keylayouts.h"

namespace pqdata {
namespace {

using namespace recmgr;

// Copies text into a fixed-width field, cut to width - 1 and zero-filled.
void field(char* dst, const std::string& text, size_t width) {
  // Clearing the whole field first leaves no stale bytes after a short text, so equal texts give
  // equal field bytes.
  std::memset(dst, 0, width);
  // A text that would fill the field loses its tail so that the last byte stays 0. With width 26,
  // 25 characters are stored whole, while 26 or more are cut to 25.
  std::memcpy(dst, text.data(), text.size() < width ? text.size() : width - 1);
}

// Throws when a record manager call failed.
void check(int status, const char* what, const std::string& path) {
  if (status != stok)
    throw std::runtime_error(std::string(what) + " " + path + ": status " +
                             std::to_string(status));
}

// An open record file, closed when it goes out of scope.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : path_(path) {
    // The path goes in the key buffer, zero-terminated, and the length passed counts that zero.
    std::vector<char> key(path.begin(), path.end());
    key.push_back(0);
    uint16_t len = 0;
    // A failed open throws out of the constructor, so the destructor does not run and no close is
    // sent for a file that never opened.
    check(recmgr::call(opopen, pos_, nullptr, &len, key.data(), int(key.size()), 0),
          "open", path);
  }
  ~OpenFile() {
    uint16_t len = 0;
    // The status is dropped because this may run while another exception unwinds, where a second
    // throw would end the program.
    recmgr::call(opclose, pos_, nullptr, &len, nullptr, 0, 0);
  }
  // A copy would carry the same position block and close the file a second time.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Inserts one record; throws on any status but 0.
  void insert(const void* record, uint16_t length) {
    // The record is const, so the call gets its own writable copy.
    std::vector<uint8_t> data(static_cast<const uint8_t*>(record),
                              static_cast<const uint8_t*>(record) + length);
    uint8_t key[maxkeylen] = {};
    uint16_t len = length;
    // Any failing status becomes an exception, which in insertall also unwinds the transaction.
    check(recmgr::call(opinsert, pos_, data.data(), &len, key, sizeof key, 0),
          "insert into", path_);
  }

 private:
  std::string path_;
  uint8_t pos_[recmgr::posblocksize] = {};
};

// One transaction of the record manager: aborted unless committed.
class Transaction {
 public:
  // The path serves only the error messages; the begin, end and abort calls use the transaction's
  // own position block, not that of the open file.
  explicit Transaction(const std::string& path) : path_(path) {
    check(recmgr::call(opbegin, pos_, nullptr, nullptr, nullptr, 0, 0), "begin transaction on", path);
  }
  ~Transaction() {
    if (open_) recmgr::call(opabort, pos_, nullptr, nullptr, nullptr, 0, 0);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Ends the transaction, keeping its writes.
  void commit() {
    // Cleared before the call, so that a failing end throws without the destructor sending an
    // abort as well.
    open_ = false;
    check(recmgr::call(opend, pos_, nullptr, nullptr, nullptr, 0, 0), "end transaction on", path_);
  }

 private:
  std::string path_;
  uint8_t pos_[recmgr::posblocksize] = {};
  bool open_ = true;
};

// Inserts every value of list, turned into record bytes by make, in one
// transaction: all of them or none.
template <class T, class F>
void insertall(const std::string& path, const std::vector<T>& list, F make) {
  // The file is declared before the transaction, so on a throw the abort runs first and the close
  // after it.
  OpenFile f(path);
  Transaction t(path);
  for (const T& v : list) {
    auto rec = make(v);
    // The struct's bytes are the record as stored, so T's record type must be a plain fixed-size
    // struct.
    f.insert(&rec, sizeof rec);
  }
  t.commit();
}

}  // namespace

DefinitionRecord makedefinition(const Definition& d) {
  DefinitionRecord r;
  std::memset(&r, 0, sizeof r);
  field(r.name, d.name, namesize);
  r.type = d.type;
  r.flags = d.hidden ? 1 : 0;
  return r;
}

QuestionRecord makequestion(const Question& q) {
  QuestionRecord r;
  std::memset(&r, 0, sizeof r);
  r.number = q.number;
  field(r.name, q.name, namesize);
  r.type = q.type;
  // Choices past choicecount are dropped; those not given stay zero from the memset.
  for (size_t k = 0; k < q.choices.size() && k < choicecount; k++)
    field(r.choices[k], q.choices[k], choicesize);
  field(r.text, q.text, qtextsize);
  return r;
}

AnswerRecord makeanswer(const Answer& a) {
  AnswerRecord r;
  std::memset(&r, 0, sizeof r);
  r.number = a.number;
  field(r.name, a.name, namesize);
  field(r.uid, a.uid, uidsize);
  field(r.text, a.text, atextsize);
  return r;
}

CompletionRecord makecompletion(const Completion& c) {
  CompletionRecord r;
  std::memset(&r, 0, sizeof r);
  field(r.uid, c.uid, uidsize);
  field(r.name, c.name, namesize);
  return r;
}

TallyRecord maketally(const Tally& t) {
  TallyRecord r;
  std::memset(&r, 0, sizeof r);
  field(r.name, t.name, namesize);
  // If a number occurs twice, the later entry overwrites only the choices it lists: {3, 1}
  // followed by {5} leaves 5, 1.
  for (const QuestionCounts& q : t.questions) {
    // The number indexes r.counts directly, so one outside 0 to questmax - 1 is skipped instead of
    // writing outside the array.
    if (q.number < 0 || q.number >= questmax) continue;
    for (size_t k = 0; k < q.counts.size() && k < choicecount; k++)
      r.counts[q.number][k] = q.counts[k];
  }
  return r;
}

std::string filepath(const std::string& dir, const char* name) {
  // An empty dir means the current directory; it also has to be handled before back(), which needs
  // a non-empty string.
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

const std::vector<std::string>& filenames() {
  static const std::vector<std::string> names = {compname, defname, questname,
                                                 ansname, tallyname};
  return names;
}

void createfiles(const std::string& dir) {
  for (const std::string& name : filenames()) {
    std::string path = filepath(dir, name.c_str());
    std::vector<uint8_t> spec = createbuffer(name.c_str());
    std::vector<char> key(path.begin(), path.end());
    key.push_back(0);
    uint8_t pos[recmgr::posblocksize] = {};
    // Passes the size of the specification in: one file specification plus one key specification
    // per segment, three of them for completions.
    uint16_t len = uint16_t(spec.size());
    check(recmgr::call(opcreate, pos, spec.data(), &len, key.data(), int(key.size()), 0),
          "create", path);
  }
}

// Each insertall commits on its own. A throw while inserting answers leaves completions,
// definitions and questions filled, and answers and tallies created but empty.
void build(const std::string& dir, const DataSet& data) {
  createfiles(dir);
  insertall(filepath(dir, compname), data.completions, makecompletion);
  insertall(filepath(dir, defname), data.definitions, makedefinition);
  insertall(filepath(dir, questname), data.questions, makequestion);
  insertall(filepath(dir, ansname), data.answers, makeanswer);
  insertall(filepath(dir, tallyname), data.tallies, maketally);
}

}  // namespace pqdata
