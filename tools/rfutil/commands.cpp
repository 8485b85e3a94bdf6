// create, load, save, clone and copy.
#include "tools/rfutil/commands.h"

#include <cstdio>
#include <vector>

#include "recmgr/codes.h"
#include "tools/rfutil/describe.h"
#include "tools/rfutil/engine.h"
#include "tools/rfutil/failure.h"
#include "tools/rfutil/files.h"
#include "tools/rfutil/sequential.h"

namespace {

constexpr uint16_t biggest = 65535;  // data buffer for any record

// Refuses a record whose length does not suit the file (source: "FILE: record N").
void checklength(const Layout& l, const std::string& record, const std::string& where,
                 const std::string& target) {
  if (!l.variable() && record.size() != l.reclen)
    throw Failure(where + ": length " + std::to_string(record.size()) +
                  " differs from the record length " + std::to_string(l.reclen) + " of " + target);
  if (l.variable() && record.size() < l.reclen)
    throw Failure(where + ": length " + std::to_string(record.size()) +
                  " is shorter than the fixed part (" + std::to_string(l.reclen) + ") of " + target);
}

// What an Insert status means for the user.
std::string insertproblem(int st) {
  if (st == recmgr::stdupkey) return "duplicate value in a key without duplicates";
  return "cannot insert";
}

// Inserts the records in one transaction; on any failure none stays.
// source(i) names record i (1-based) for messages.
void insertall(RecordFile& f, const std::vector<std::string>& records,
               const std::string& sourcename) {
  Layout l = f.stat();
  for (size_t i = 0; i < records.size(); ++i)
    checklength(l, records[i], sourcename + ": record " + std::to_string(i + 1), f.name());
  int st = enginecall(recmgr::opbegin);
  if (st != 0) throw Failure(f.name() + ": cannot begin a transaction: " + statusmessage(st));
  std::vector<uint8_t> buf(biggest);
  for (size_t i = 0; i < records.size(); ++i) {
    std::copy(records[i].begin(), records[i].end(), buf.begin());
    uint16_t len = static_cast<uint16_t>(records[i].size());
    st = f.call(recmgr::opinsert, buf.data(), &len, 0);
    if (st != 0) {
      enginecall(recmgr::opabort);
      throw Failure(sourcename + ": record " + std::to_string(i + 1) + ": " + insertproblem(st) +
                    " of " + f.name() + ": " + statusmessage(st) + "; nothing was loaded");
    }
  }
  st = enginecall(recmgr::opend);
  if (st != 0) {
    enginecall(recmgr::opabort);
    throw Failure(f.name() + ": cannot commit the records: " + statusmessage(st));
  }
}

// Every record along a path: Get First/Next on a key, or Step First/Next.
std::vector<std::string> readall(RecordFile& f, int first, int next, int keynum) {
  std::vector<std::string> records;
  std::vector<uint8_t> buf(biggest);
  uint16_t len = biggest;
  int st = f.call(first, buf.data(), &len, keynum);
  while (st == 0) {
    records.emplace_back(reinterpret_cast<const char*>(buf.data()), len);
    len = biggest;
    st = f.call(next, buf.data(), &len, keynum);
  }
  if (st != recmgr::steof)
    throw Failure(f.name() + ": cannot read record " + std::to_string(records.size() + 1) + ": " +
                  statusmessage(st));
  return records;
}

}  // namespace

// A new file from a description file.
void cmdcreate(const std::string& file, const std::string& descfile) {
  Description d = describe(readwhole(descfile), descfile);
  createfile(file, d.layout, d.replace);
}

// Inserts the records of a sequential file.
void cmdload(const std::string& seqfile, const std::string& file) {
  std::vector<std::string> records = readsequential(readwhole(seqfile), seqfile);
  RecordFile f(file, recmgr::modenormal);
  insertall(f, records, seqfile);
  std::printf("%zu records loaded into %s\n", records.size(), file.c_str());
}

// Writes the records along a key into a sequential file.
void cmdsave(const std::string& file, const std::string& seqfile, int keynum) {
  RecordFile f(file, recmgr::modereadonly);
  Layout l = f.stat();
  if (keynum < 0 || keynum >= l.nkeys)
    throw Failure(file + ": has no key " + std::to_string(keynum) + " (keys 0 to " +
                  std::to_string(l.nkeys - 1) + ")");
  std::vector<std::string> records = readall(f, recmgr::opgetfirst, recmgr::opgetnext, keynum);
  std::string out;
  for (const std::string& r : records) out += seqrecord(r);
  out += seqend;
  writewhole(seqfile, out);
  std::printf("%zu records saved from %s\n", records.size(), file.c_str());
}

// A new empty file with the layout of an existing one; refuses to replace a file.
void cmdclone(const std::string& newfile, const std::string& file) {
  Layout l;
  {
    RecordFile f(file, recmgr::modereadonly);
    l = f.stat();
  }
  std::vector<uint8_t> layout = l.raw;
  std::fill(layout.begin() + 5, layout.begin() + 10, 0);   // version, record count
  std::fill(layout.begin() + 12, layout.begin() + 16, 0);  // reserved, unused pages
  for (int s = 0; s < l.segments; ++s) {
    size_t at = recmgr::filespecsize + recmgr::keyspecsize * static_cast<size_t>(s);
    std::fill(layout.begin() + static_cast<long>(at) + 6, layout.begin() + static_cast<long>(at) + 10, 0);
  }
  createfile(newfile, layout, 0);
}

// Inserts every record of one file into another.
void cmdcopy(const std::string& from, const std::string& to) {
  std::vector<std::string> records;
  uint16_t reclen = 0;
  {
    RecordFile src(from, recmgr::modereadonly);
    reclen = src.stat().reclen;
    records = readall(src, recmgr::opstepfirst, recmgr::opstepnext, 0);
  }
  RecordFile dst(to, recmgr::modenormal);
  if (dst.stat().reclen != reclen)
    throw Failure(from + " and " + to + " have different record lengths (" + std::to_string(reclen) +
                  " and " + std::to_string(dst.stat().reclen) + ")");
  insertall(dst, records, from);
  std::printf("%zu records copied from %s to %s\n", records.size(), from.c_str(), to.c_str());
}
