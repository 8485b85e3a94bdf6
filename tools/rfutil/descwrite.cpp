// describe: a description file written from an existing file's layout, one
// that create reads back into the same layout.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "termtext/visible.h"
#include "tools/rfutil/commands.h"
#include "tools/rfutil/describe.h"
#include "tools/rfutil/engine.h"
#include "tools/rfutil/failure.h"
#include "tools/rfutil/files.h"

namespace {

using recmgr::get16;

// A y/n element.
std::string yn(const char* keyword, int on) { return std::string(keyword) + (on ? "=y" : "=n"); }

// The file-level elements, in the standard order.
std::string filepart(const Layout& l) {
  uint16_t ff = l.fileflags;
  std::string d = "record=" + std::to_string(l.reclen) + " " + yn("variable", ff & recmgr::ffvariable);
  if (ff & recmgr::ffdupptrs) d += " dupkey=" + std::to_string(l.dupptrs);
  if (ff & recmgr::fftruncate) d += " truncate=y";
  if (ff & recmgr::ffcompress) d += " compress=y";
  d += "\nkey=" + std::to_string(l.nkeys) + " page=" + std::to_string(l.pagesize);
  if (ff & recmgr::ffprealloc) d += " allocation=" + std::to_string(l.allocation ? l.allocation : 1);
  d += " replace=n";
  if (ff & recmgr::ffkeyonly) d += " data=n";
  if (int t = (ff & recmgr::fffree30) / recmgr::fffree10) d += " fthreshold=" + std::to_string(t * 10);
  if (ff & recmgr::ffvats) d += " vats=y";
  if (ff & recmgr::ffbalance) d += " balance=y";
  if (ff & recmgr::ffkeynums) d += " usekeynum=y";
  return d + "\n";
}

// The type element of a segment (old-style keys: string or unsigned binary).
std::string typeword(const uint8_t* seg, int key) {
  int code = segtypecode(seg);
  if (code == recmgr::ktlvar) code = recmgr::ktunsigned;  // a stored 13 is read as 14
  const char* name = keytypeword(code);
  if (!name) throw Failure("key " + std::to_string(key) + " has type code " + std::to_string(code) +
                           ", which description files cannot name");
  return name;
}

// One segment's elements.
std::string segmentpart(const Layout& l, const uint8_t* seg, int key) {
  uint16_t f = get16(seg + 4);
  std::string d;
  if (l.fileflags & recmgr::ffkeynums) d += "keynum=" + std::to_string(seg[14]) + " ";
  d += "position=" + std::to_string(get16(seg)) + " length=" + std::to_string(get16(seg + 2)) + " " +
       yn("duplicates", f & recmgr::kfdup) + " " + yn("modifiable", f & recmgr::kfmod) + " type=" +
       typeword(seg, key);
  if (f & recmgr::kfdesc) d += " descending=y";
  d += " " + yn("alternate", f & recmgr::kfacs);
  if (f & recmgr::kfnocase) d += " caseinsensitive=y";
  if (f & recmgr::kfrepeat) d += " repeatdup=y";
  int any = f & recmgr::kfnullany, all = f & recmgr::kfnullall;
  if (any && all) d += " manual=y null=y";
  else if (any) d += " nullkey=anyseg";
  else if (all) d += " nullkey=allsegs";
  if (any || all) {
    char v[8];
    std::snprintf(v, sizeof v, "%02X", seg[11]);
    d += std::string(" value=") + v;
  }
  return d + " " + yn("segment", f & recmgr::kfseg) + "\n";
}

// The file of collating sequence n beside the description (or beside FILE
// when the description goes to standard output): NAME.alt, or NAME.n.alt
// when the keys use several sequences.
std::string acsfile(const std::string& file, const std::string& descfile, int n, bool several) {
  return (descfile == "-" ? file : descfile) + (several ? "." + std::to_string(n) : "") + ".alt";
}

// One key's segment elements, and the sequence its segments sort through
// (-1 for none); description files give a key one sequence.
struct KeyPart {
  std::string text;
  int acs = -1;
};

// The keys' parts; at is left after the last key specification.
std::vector<KeyPart> keyparts(const Layout& l, const std::string& file, size_t& at) {
  std::vector<KeyPart> keys;
  at = recmgr::filespecsize;
  for (int k = 0; k < l.nkeys; ++k) {
    KeyPart kp;
    for (;;) {
      if (at + recmgr::keyspecsize > l.raw.size()) throw Failure(file + ": its key table is cut short");
      const uint8_t* seg = l.raw.data() + at;
      if (get16(seg + 4) & recmgr::kfacs) {
        if (kp.acs >= 0 && kp.acs != seg[15])
          throw Failure("key " + std::to_string(k) +
                        " sorts its segments through different collating sequences, which description "
                        "files cannot name");
        kp.acs = seg[15];
      }
      kp.text += segmentpart(l, seg, k);
      at += recmgr::keyspecsize;
      if (!(get16(seg + 4) & recmgr::kfseg)) break;
    }
    keys.push_back(kp);
  }
  return keys;
}

}  // namespace

// Writes the description of a file. Its collating sequences go to files
// beside it: one sequence is named once, at the end (the file's); keys of
// several sequences each name theirs after their last segment.
int cmddescribe(const std::string& file, const std::string& descfile) {
  refuseself(file, descfile);
  Layout l;
  {
    RecordFile f(file, recmgr::modereadonly);
    l = f.stat();
  }
  std::string d = "/* " + file + ": " + std::to_string(l.records) + " records when described */\n";
  for (char& c : d)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = '?';
  if (d.find("*/") != d.rfind("*/")) d = "";  // a name that would end the comment early
  d += filepart(l);
  size_t at = 0;
  std::vector<KeyPart> keys = keyparts(l, file, at);
  std::vector<int> used;  // sequence numbers in order of first use
  for (const KeyPart& kp : keys)
    if (kp.acs >= 0 && std::find(used.begin(), used.end(), kp.acs) == used.end()) used.push_back(kp.acs);
  bool several = used.size() > 1;
  for (const KeyPart& kp : keys) {
    d += kp.text;
    if (several && kp.acs >= 0) d += "name=" + acsfile(file, descfile, kp.acs, true) + "\n";
  }
  if (used.size() == 1) d += "name=" + acsfile(file, descfile, used[0], false) + "\n";
  std::vector<std::string> alts;
  for (int n : used) {
    size_t from = at + recmgr::acssize * static_cast<size_t>(n);
    if (from + recmgr::acssize > l.raw.size()) throw Failure(file + ": its collating sequence is missing");
    alts.push_back(acsfile(file, descfile, n, several));
    clearoutput(alts.back());
    writewhole(alts.back(), std::string(l.raw.begin() + static_cast<long>(from),
                                        l.raw.begin() + static_cast<long>(from + recmgr::acssize)));
  }
  clearoutput(descfile);
  writewhole(descfile, d);
  for (const std::string& alt : alts)
    std::fprintf(stderr, "rfutil describe: %s collating sequence of %s is in %s\n", several ? "a" : "the",
                 termtext::visible(file).c_str(), termtext::visible(alt).c_str());
  return 0;
}
