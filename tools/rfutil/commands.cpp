// create, load, save, recover, clone and copy, each a record at a time so
// that memory does not grow with the file (a load's sorting of its index
// entries spills to temporary files).
#include "tools/rfutil/commands.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/fileform.h"
#include "recmgr/recmgr.h"
#include "recmgr/salvage.h"
#include "safefile/safefile.h"
#include "termtext/visible.h"
#include "tools/rfutil/describe.h"
#include "tools/rfutil/engine.h"
#include "tools/rfutil/failure.h"
#include "tools/rfutil/files.h"
#include "tools/rfutil/progress.h"
#include "tools/rfutil/sequential.h"

namespace {

constexpr uint16_t biggest = 65535;  // data buffer for any record
constexpr size_t descbound = 1 << 20;  // a description file, far above the largest layout

// "1 record" or "N records".
std::string records(unsigned long long n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

// How a message names record n (1-based) of a source.
std::string recordname(const std::string& from, unsigned long long n) {
  return from + ": record " + std::to_string(n);
}

// Refuses record n of from when its length does not suit the target file.
void checklength(const Layout& l, size_t size, const std::string& from, unsigned long long n,
                 const std::string& target) {
  // For variable-length files reclen is only the fixed part, so longer records pass. With reclen
  // 100, a record of 120 bytes suits a variable file but not a fixed one, and 99 bytes suits
  // neither.
  if (l.variable() ? size >= l.reclen : size == l.reclen) return;
  std::string where = recordname(from, n);
  if (!l.variable())
    throw Failure(where + ": length " + std::to_string(size) + " differs from the record length " +
                  std::to_string(l.reclen) + " of " + target);
  throw Failure(where + ": length " + std::to_string(size) + " is shorter than the fixed part (" +
                std::to_string(l.reclen) + ") of " + target);
}

// What an Insert status means for the user.
std::string insertproblem(int st) {
  if (st == recmgr::stdupkey) return "duplicate value in a key without duplicates";
  return "cannot insert";
}

// A user transaction that is undone unless committed.
class Transaction {
 public:
  explicit Transaction(const std::string& file) : name(file) {
    int st = enginecall(recmgr::opbegin);
    // Throwing from the constructor skips the destructor, so no abort is sent for a transaction
    // that never began.
    if (st != 0) throw Failure(name + ": cannot begin a transaction: " + statusmessage(st));
  }
  ~Transaction() {
    if (open) enginecall(recmgr::opabort);
  }
  void commit() {
    // Cleared first, so that a failed commit throws without the destructor sending an abort too.
    open = false;
    int st = enginecall(recmgr::opend);
    if (st != 0) throw Failure(name + ": cannot commit the records: " + statusmessage(st) + "; nothing was written");
  }

 private:
  std::string name;
  bool open = true;
};

// Inserts records into f (whose layout is l) inside a transaction: by a bulk
// load where the file takes one (recmgr::bulkstart), else one Insert each. A
// failed insert ends the load and the transaction is aborted, so the inserts
// take no savepoint each (recmgr::bulkwrites) while the inserter lives. A
// bulk load checks the values of keys without duplicates at its end (finish),
// so a failure before then first asks whether an earlier record repeats a
// value (settle): the message names the first record that fails, as the
// Inserts one by one would.
class Inserter {
 public:
  Inserter(RecordFile& file, const Layout& layout, const std::string& source)
      : f(file), from(source), l(layout), buf(biggest), bulk(recmgr::bulkwrites(1)) {}
  ~Inserter() { recmgr::bulkwrites(bulk); }
  Inserter(const Inserter&) = delete;
  Inserter& operator=(const Inserter&) = delete;
  // Once the transaction has begun: a bulk load when the file takes one.
  void start() {
    int st = f.bulkstart(&fast);
    if (st != 0) throw Failure(f.name() + ": cannot begin the load: " + statusmessage(st) + "; nothing was written");
  }
  // As start, for a copy of every record of src: 1 when the records were
  // copied by statements (*n of them), 0 when the caller inserts them.
  bool startcopy(RecordFile& src, unsigned long long* n) {
    int whole = 0;
    uint64_t copied = 0;
    int st = f.bulkcopy(src, &fast, &copied, &whole);
    if (st != 0 && !fast)
      throw Failure(f.name() + ": cannot begin the load: " + statusmessage(st) + "; nothing was written");
    if (st != 0)
      throw Failure(from + ": cannot copy the records into " + f.name() + ": " + statusmessage(st) +
                    "; nothing was written");
    *n = copied;
    return whole != 0;
  }
  // Inserts record number n (1-based) of the source.
  void insert(const char* rec, size_t size, unsigned long long n) {
    try {
      checklength(l, size, from, n, f.name());
    } catch (const Failure&) {
      settle(n);
      throw;
    }
    std::copy(rec, rec + size, buf.begin());
    uint16_t len = static_cast<uint16_t>(size);
    int st = fast ? recmgr::bulkadd(buf.data(), len) : f.call(recmgr::opinsert, buf.data(), &len, 0);
    if (st == 0) return;
    settle(n);
    refused(n, st);
  }
  // Writes what a bulk load holds back; a repeated value names its record.
  void finish() {
    if (!fast) return;
    fast = 0;
    uint64_t failed = 0;
    int st = recmgr::bulkfinish(&failed);
    if (st == recmgr::stdupkey && failed) refused(failed, st);
    if (st != 0)
      throw Failure(from + ": cannot insert the records' keys into " + f.name() + ": " + statusmessage(st) +
                    "; nothing was written");
  }
  // Before the failure of record before is reported: a repeated value in an
  // earlier record of a bulk load is reported instead, being the first.
  void settle(unsigned long long before = ~0ULL) {
    if (!fast) return;
    fast = 0;
    uint64_t failed = 0;
    if (recmgr::bulkfinish(&failed) == recmgr::stdupkey && failed && failed < before)
      refused(failed, recmgr::stdupkey);
  }

 private:
  [[noreturn]] void refused(unsigned long long n, int st) {
    throw Failure(recordname(from, n) + ": " + insertproblem(st) + " of " + f.name() + ": " + statusmessage(st) +
                  "; nothing was written");
  }
  RecordFile& f;
  std::string from;
  Layout l;
  std::vector<uint8_t> buf;
  int bulk;      // the setting before
  int fast = 0;  // a bulk load is under way
};

// Reads records along a path: Get First/Next on a key, or Step First/Next.
class Walker {
 public:
  Walker(RecordFile& file, int firstop, int nextop, int key)
      : f(file), next(firstop), then(nextop), keynum(key), buf(biggest) {}
  // The next record's status (0: data() and size() hold it; 9: the end).
  int step() {
    // The call takes the buffer's capacity in len and leaves the record's length there. Without
    // the reset, a 60-byte record after a 40-byte one would be offered only 40 bytes.
    len = biggest;
    int st = f.call(next, buf.data(), &len, keynum);
    // Moves on to the following operation even after a failure, so cmdrecover can continue past an
    // unreadable first record instead of asking for it again.
    next = then;
    return st;
  }
  // Points into the walker's buffer, which the next step overwrites.
  const char* data() const { return reinterpret_cast<const char*>(buf.data()); }
  size_t size() const { return len; }

 private:
  RecordFile& f;
  int next, then, keynum;
  std::vector<uint8_t> buf;
  uint16_t len = 0;
};

// The key of save's walk must exist.
void checkkey(const RecordFile& f, const Layout& l, int keynum) {
  if (keynum < l.nkeys) return;
  // Handled apart because the general message would give the key range as 0 to -1.
  if (l.nkeys == 0)
    throw Failure(f.name() + ": has no keys to save along; rfutil recover saves its records in physical order");
  throw Failure(f.name() + ": has no key " + std::to_string(keynum) + " (keys 0 to " +
                std::to_string(l.nkeys - 1) + ")");
}

// The warning when the key path held fewer records than the file.
std::string shortsave(const Layout& l, unsigned long long saved, int keynum) {
  // Unsigned, so saved must not exceed l.records; cmdsave calls this only when fewer were saved.
  // With 10 records and 7 saved, 3 are reported as off the path.
  unsigned long long left = l.records - saved;
  std::string text = std::to_string(saved) + " of " + records(l.records) + " saved: " + std::to_string(left);
  text += left == 1 ? " has a null value for key " + std::to_string(keynum) + " and is not on its path"
                    : " have a null value for key " + std::to_string(keynum) + " and are not on its path";
  return text + "; rfutil recover saves every record";
}

}  // namespace

int cmdcreate(const std::string& file, const std::string& descfile) {
  Description d = describe(readwhole(descfile, descbound), descfile);
  createfile(file, d.layout, d.replace, "to replace it, give replace=y in " + descfile);
  return 0;
}

namespace {

// A record file written in place (load, copy) is never one reached through a
// link another user put in a shared folder.
void refuseplanted(const std::string& file) {
  if (!safefile::trustedname(file))
    throw Failure(file + ": cannot write: it is a symbolic link another user put there; it is not written through");
}

}  // namespace

int cmdload(const std::string& seqfile, const std::string& file) {
  refuseplanted(file);
  InputFile in(seqfile);
  SeqReader reader(in);
  RecordFile f(file, recmgr::modenormal);
  Inserter ins(f, f.stat(), seqfile);
  Progress progress("loaded", 0);
  std::string rec;
  {
    Transaction txn(file);
    ins.start();
    for (;;) {
      try {
        if (!reader.next(rec)) break;
      } catch (const Failure&) {
        ins.settle();
        throw;
      }
      ins.insert(rec.data(), rec.size(), reader.count());
      progress.tick(reader.count(), in.size() > 0 ? double(reader.consumed()) / double(in.size()) : -1);
    }
    ins.finish();
    txn.commit();
  }
  progress.finish();
  std::printf("%s loaded into %s\n", records(reader.count()).c_str(), termtext::visible(file).c_str());
  return 0;
}

int cmdsave(const std::string& file, const std::string& seqfile, int keynum, bool askedkey) {
  refuseself(file, seqfile);
  RecordFile f(file, recmgr::modereadonly);
  Layout l = f.stat();
  checkkey(f, l, keynum);
  clearoutput(seqfile);  // no record file's journal may outlive it at this name
  OutputFile out(seqfile);
  SeqWriter writer(out);
  Walker walk(f, recmgr::opgetfirst, recmgr::opgetnext, keynum);
  Progress progress("saved", l.records);
  unsigned long long n = 0;
  int st;
  while ((st = walk.step()) == 0) {
    writer.put(walk.data(), walk.size());
    progress.tick(++n);
  }
  if (st != recmgr::steof)
    throw Failure(file + ": cannot read record " + std::to_string(n + 1) + ": " + statusmessage(st) +
                  "; " + seqfile + " was left as it was");
  writer.finish();
  out.commit();
  progress.finish();
  std::fprintf(out.onstdout() ? stderr : stdout, "%s saved from %s\n", records(n).c_str(),
               termtext::visible(file).c_str());
  if (n >= l.records) return 0;
  std::fprintf(stderr, "rfutil save: %s: %s\n", termtext::visible(file).c_str(), shortsave(l, n, keynum).c_str());
  return askedkey ? 0 : 1;
}

namespace {

// "K records could not be read (cause) and are left out", recover's message.
std::string leftout(unsigned long long n, const std::string& cause) {
  return records(n) + " could not be read (" + cause + ")" + (n == 1 ? " and is left out" : " and are left out");
}

// Recover of an older form: Step through the records; a record the engine
// cannot read is stepped past, and where a step cannot move on the walk ends
// with what it has read.
int recoverstepping(RecordFile& f, const std::string& file, const std::string& seqfile) {
  Layout l = f.stat();
  clearoutput(seqfile);  // no record file's journal may outlive it at this name
  OutputFile out(seqfile);
  SeqWriter writer(out);
  Walker walk(f, recmgr::opstepfirst, recmgr::opstepnext, 0);
  Progress progress("recovered", l.records);
  unsigned long long n = 0, bad = 0;
  uint32_t lastbad = 0;
  std::string firstproblem;
  for (;;) {
    int st = walk.step();
    if (st == recmgr::steof) break;
    if (st == 0) {
      writer.put(walk.data(), walk.size());
      progress.tick(++n);
      continue;
    }
    uint32_t at = f.position();
    if (++bad == 1) firstproblem = statusmessage(st);
    if (bad > 1 && at == lastbad) break;  // stuck: what was read is kept
    lastbad = at;
  }
  writer.finish();
  out.commit();
  progress.finish();
  std::fprintf(out.onstdout() ? stderr : stdout, "%s recovered from %s\n", records(n).c_str(),
               termtext::visible(file).c_str());
  unsigned long long missing = l.records > n ? l.records - n : 0;
  if (!bad && !missing) return 0;
  std::fprintf(stderr, "rfutil recover: %s: %s\n", termtext::visible(file).c_str(),
               leftout(missing > bad ? missing : bad, firstproblem).c_str());
  return 1;
}

}  // namespace

// A file of ours is read by record identity with what SQLite can still read
// (recmgr/salvage.h): a cut file, a damaged layout and unreadable records are
// no stop. An older form steps through the engine.
int cmdrecover(const std::string& file, const std::string& seqfile) {
  refuseself(file, seqfile);
  std::string openfailure;
  {
    std::unique_ptr<RecordFile> f;
    try {
      f = std::make_unique<RecordFile>(file, recmgr::modereadonly);
    } catch (const Failure& e) {
      openfailure = e.what();
    }
    int version = 0;
    if (f && f->form(&version) != recmgr::formours) return recoverstepping(*f, file, seqfile);
  }
  recmgr::Salvage r;
  std::unique_ptr<OutputFile> out;
  std::unique_ptr<SeqWriter> writer;
  Progress progress("recovered", 0);
  auto openout = [&] {
    if (out) return;
    clearoutput(seqfile);  // no record file's journal may outlive it at this name
    out = std::make_unique<OutputFile>(seqfile);
    writer = std::make_unique<SeqWriter>(*out);
  };
  auto put = [&](const uint8_t* data, size_t n) {
    openout();
    writer->put(reinterpret_cast<const char*>(data), n);
    progress.tick(r.saved);
    return true;
  };
  int st = recmgr::salvage(file.c_str(), put, r);
  if (st != 0 && !openfailure.empty()) throw Failure(openfailure);
  if (st != 0) throw Failure(file + ": cannot read: " + statusmessage(st));
  openout();
  writer->finish();
  out->commit();
  progress.finish();
  std::fprintf(out->onstdout() ? stderr : stdout, "%s recovered from %s\n", records(r.saved).c_str(),
               termtext::visible(file).c_str());
  unsigned long long missing = r.expected > 0 && static_cast<unsigned long long>(r.expected) > r.saved
                                   ? static_cast<unsigned long long>(r.expected) - r.saved
                                   : 0;
  if (!r.failures && !missing) return 0;
  std::string cause = statusmessage(recmgr::stio);
  std::string what = missing ? leftout(missing, cause)
                             : r.expected < 0 ? "records could not be read (" + cause +
                                                    ") and are left out; how many is not known, the layout that "
                                                    "counts them cannot be read either"
                                              : "records could not be read (" + cause + ") and are left out";
  std::fprintf(stderr, "rfutil recover: %s: %s\n", termtext::visible(file).c_str(), what.c_str());
  return 1;
}

int cmdclone(const std::string& newfile, const std::string& file) {
  Layout l;
  {
    // The inner block closes the source before the new file is created; only the layout is carried
    // over.
    RecordFile f(file, recmgr::modereadonly);
    l = f.stat();
  }
  std::vector<uint8_t> layout = l.raw;
  std::fill(layout.begin() + 5, layout.begin() + 10, 0);   // version, record count
  std::fill(layout.begin() + 13, layout.begin() + 16, 0);  // reserved, unused pages
  // Goes by segment, not by key, since a key of several segments has a descriptor for each. Bytes
  // 6 to 9 of each are cleared, matching the zeros that describe() leaves there.
  for (int s = 0; s < l.segments; ++s) {
    size_t at = recmgr::filespecsize + recmgr::keyspecsize * static_cast<size_t>(s);
    std::fill(layout.begin() + static_cast<long>(at) + 6, layout.begin() + static_cast<long>(at) + 10, 0);
  }
  // Replace is 0, so unlike cmdcreate, cloning has no way to overwrite an existing file.
  createfile(newfile, layout, 0, "remove it first to make a new one");
  return 0;
}

int cmdcopy(const std::string& from, const std::string& to) {
  if (samefile(from, to)) throw Failure(from + " and " + to + " are the same file");
  refuseplanted(to);
  RecordFile src(from, recmgr::modereadonly);
  Layout sl = src.stat();
  RecordFile dst(to, recmgr::modenormal);
  Layout dl = dst.stat();
  if (dl.reclen != sl.reclen)
    throw Failure(from + " and " + to + " have different record lengths (" + std::to_string(sl.reclen) +
                  " and " + std::to_string(dl.reclen) + ")");
  Inserter ins(dst, dl, from);
  Walker walk(src, recmgr::opstepfirst, recmgr::opstepnext, 0);
  Progress progress("copied", sl.records);
  unsigned long long n = 0;
  {
    Transaction txn(to);
    int st = recmgr::steof;
    if (!ins.startcopy(src, &n)) {
      while ((st = walk.step()) == 0) {
        ins.insert(walk.data(), walk.size(), ++n);
        progress.tick(n);
      }
    }
    if (st != recmgr::steof) {
      std::string problem = statusmessage(st);
      ins.settle();
      throw Failure(from + ": cannot read record " + std::to_string(n + 1) + ": " + problem + "; nothing was written");
    }
    ins.finish();
    txn.commit();
  }
  progress.finish();
  std::printf("%s copied from %s to %s\n", records(n).c_str(), termtext::visible(from).c_str(),
              termtext::visible(to).c_str());
  return 0;
}
