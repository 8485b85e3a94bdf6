// rfutil's access to record files through recmgr::call.
#include "tools/rfutil/engine.h"

#include <sys/stat.h>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "recmgr/fileform.h"
#include "tools/rfutil/failure.h"
#include "tools/rfutil/files.h"

namespace {

// Serves as both the size of the Stat buffer and the length announced with it, so it has to fit
// the uint16_t length (at most 65535).
constexpr uint16_t statroom = 33455;  // the largest Stat result

using recmgr::get16;
using recmgr::get32;

}  // namespace

// "text (status N)", or "status N" for a status without a text; with the
// cause when the record manager ran out of memory.
std::string statusmessage(int status) {
  std::string text = recmgr::statustext(status);
  std::string code = "status " + std::to_string(status);
  std::string message = text.empty() ? code : text + " (" + code + ")";
  if (status != 0 && recmgr::outofmemory()) message += ": the record manager ran out of memory";
  return message;
}

// Opens the file; a failure names it.
RecordFile::RecordFile(const std::string& name, int mode) : file(name) {
  if (!recmgr::present()) throw Failure("the record manager could not start");
  // The name travels in the key buffer with its terminating zero, which the size passed also
  // counts: "ab" goes as 3 bytes.
  std::vector<char> key(name.begin(), name.end());
  key.push_back(0);
  uint16_t len = 0;
  int st = recmgr::call(recmgr::opopen, pos, nullptr, &len, key.data(),
                        static_cast<int>(key.size()), mode);
  if (st != 0) {
    std::string reason = recmgr::openreason();
    // Thrown before open is set; a constructor that throws runs no destructor, so no close is
    // issued for a file that never opened.
    throw Failure(name + ": cannot open: " + statusmessage(st) + (reason.empty() ? "" : ": " + reason));
  }
  open = true;
}

// Never throws: when the form cannot be read, *version becomes 0, so version must not be null.
int RecordFile::form(int* version) {
  int form = recmgr::formours;
  if (recmgr::fileform(pos, &form, version) != 0) *version = 0;
  return form;
}

// Closes the file.
RecordFile::~RecordFile() {
  if (!open) return;
  uint16_t len = 0;
  // The status is dropped, since a destructor has no way to report it.
  recmgr::call(recmgr::opclose, pos, nullptr, &len, nullptr, 0, 0);
}

// A null len stands for a zero length, and the length that comes back is then lost. pos and keybuf
// persist between calls, so each operation starts from what the previous one left there.
int RecordFile::call(int op, void* data, uint16_t* len, int keynum) {
  uint16_t none = 0;
  return recmgr::call(op, pos, data, len ? len : &none, keybuf, recmgr::maxkeylen, keynum);
}

// Any failing status gives 0, not only the lack of a current record.
uint32_t RecordFile::position() {
  uint8_t p[4] = {};
  uint16_t len = sizeof p;
  if (call(recmgr::opgetpos, p, &len, 0) != 0) return 0;
  return get32(p);
}

Layout RecordFile::stat(int counts) {
  std::vector<uint8_t> buf(statroom);
  uint16_t len = statroom;
  int was = recmgr::statcounts(counts);
  int st = call(recmgr::opstat, buf.data(), &len, -1);
  recmgr::statcounts(was);
  if (st != 0) throw Failure(file + ": cannot read its layout: " + statusmessage(st));
  buf.resize(len);
  Layout l;
  l.raw = buf;
  l.reclen = get16(buf.data());
  l.pagesize = get16(buf.data() + 2);
  l.nkeys = buf[4];
  l.version = buf[5];
  l.records = get32(buf.data() + 6);
  l.fileflags = get16(buf.data() + 10);
  l.dupptrs = buf[12];
  l.allocation = get16(buf.data() + 14);
  int at = recmgr::filespecsize;
  for (int k = 0; k < l.nkeys; ++k) {
    while (at + recmgr::keyspecsize <= len && (get16(buf.data() + at + 4) & recmgr::kfseg))
      at += recmgr::keyspecsize, ++l.segments;
    at += recmgr::keyspecsize, ++l.segments;
  }
  return l;
}

int enginecall(int op) {
  uint8_t pos[recmgr::posblocksize] = {};
  uint16_t len = 0;
  return recmgr::call(op, pos, nullptr, &len, nullptr, 0, 0);
}

// Creates a file from a Create buffer. An existing name that is not a
// regular file (a link, a device) is never replaced.
void createfile(const std::string& name, std::vector<uint8_t> layout, int replace,
                const std::string& howtoreplace) {
  if (!recmgr::present()) throw Failure("the record manager could not start");
  struct stat sb;
  // lstat looks at the name itself, so even a dangling link is refused, whatever replace says. If
  // lstat fails, the create call goes ahead and reports its own status.
  if (lstat(name.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode))
    throw Failure(name + ": cannot create: it exists and is not a regular file (" + filekind(sb.st_mode) +
                  "); record files are created only as regular files");
  uint8_t pos[recmgr::posblocksize] = {};
  std::vector<char> key(name.begin(), name.end());
  key.push_back(0);
  uint16_t len = static_cast<uint16_t>(layout.size());
  // The key number carries the choice: 0 replaces an existing file, -1 refuses it with stexists.
  int st = recmgr::call(recmgr::opcreate, pos, layout.data(), &len, key.data(),
                        static_cast<int>(key.size()), replace ? 0 : -1);
  if (st == recmgr::stexists)
    throw Failure(name + ": cannot create: " + statusmessage(st) + "; it was left as it is (" + howtoreplace + ")");
  if (st == 0) return;
  // Looked up only after the failure; a missing folder is named instead of the bare status.
  std::string folder = missingfolder(name);
  throw Failure(name + ": cannot create: " + (folder.empty() ? statusmessage(st) : folder));
}

// The extended flag decides first: with kfext set, byte 10 is the code and kfbinary is not
// consulted.
int segtypecode(const uint8_t* seg) {
  uint16_t flags = get16(seg + 4);
  if (flags & recmgr::kfext) return seg[10];
  return (flags & recmgr::kfbinary) ? recmgr::ktunsigned : recmgr::ktstring;
}

// A link is recognised only in a mode from lstat, as stat follows it.
std::string filekind(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}
