// Writes the committed seed corpora of the fuzz targets (run once by hand:
// makeseeds DIR, DIR being tests/fuzz/corpus). The inputs are the cases of the
// unit tests: option files, command lines, description and sequential files,
// record files made by the record manager and by the legacy-file generator,
// and report inputs in the form fuzz_reports reads.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "recmgr/recmgr.h"
#include "tests/common/tempdir.h"
#include "tests/legacy/gen.h"
#include "tools/pqdata/keylayouts.h"

namespace {

// Set by main before the seed functions run; seed builds each output path from it.
std::string root;

// Writes one seed file root/target/name.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  // mkdir makes one level only, so root has to exist already. Its result is ignored because
  // several seeds share one target directory and a later run finds it there.
  std::string dir = root + "/" + target;
  mkdir(dir.c_str(), 0755);
  // Binary mode keeps carriage returns, zero bytes and 0x1A exactly as given. A file of the same
  // name is overwritten.
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

// Writes a list of seeds named 0, 1, 2 ...
void seeds(const std::string& target, const std::vector<std::string>& list) {
  // The name is the place in the list, so a seed put in the middle renames those after it, and a
  // shortened list leaves the old last files behind.
  for (size_t i = 0; i < list.size(); i++) seed(target, std::to_string(i), list[i]);
}

// Each seed is a line with a name, then the option text. In the last one the 199 letters put the
// "~}" pair at characters 200 and 201 after the opening brace.
void optionseeds() {
  seeds("options", {"CRT\nCRT {Type of screen: COLOR}", "CRT\ncrt {mono}",
                    "CRT\nSome text\r\nmore text\r\nCRT: {AUTO}\r\n", "A\nA {x~}y}", "A\nA {x~~}",
                    "A\nA {a~|b~]c}", "A\nA {one\r\ntwo\r\nthree}", "A\nB {x} A {y}",
                    "abcdefgh\nABCDEFGH {eight}", "CRT\nOK {1}\r\nABCDEFGHI {x}\r\nCRT {COLOR}",
                    "CRT\nConfigurations are below\r\nCRT {COLOR",
                    "L\nL {" + std::string(199, 'v') + "~}w}"});
}

// A command line: switch byte, then the words separated by line feeds.
std::string cmdline(int withuid, const std::vector<std::string>& words) {
  // Built by count, since a switch byte of 0 would end a C string. cmdline(0, {"Favorite",
  // "/file"}) gives a zero byte, then Favorite, a line feed and /file.
  std::string s(1, char(withuid));
  for (size_t i = 0; i < words.size(); i++) s += (i ? "\n" : "") + words[i];
  return s;
}

void cmdlineseeds() {
  seeds("cmdline", {cmdline(1, {"John", "Doe", "/Favorite", "Color", "/f", "report.txt"}),
                    cmdline(0, {"Favorite", "Color", "/"}), cmdline(0, {"Favorite", "/file", "x.txt"}),
                    cmdline(1, {"JOHN", "DOE"}), cmdline(1, {"McDonald"}), cmdline(1, {"1st", "place  \t"}),
                    cmdline(1, {std::string(35, 'x'), "short", "words", "that", "join"}),
                    cmdline(0, {"/fREPORT.TXT", std::string(60, 'y')})});
}

// The leading blank lets it follow "length=4" directly, and the line feed ends the key line.
const std::string seg = " duplicates=n modifiable=n type=string alternate=n segment=n\n";

void descseeds() {
  seeds("rfdesc",
        {"record=56 variable=n key=2 page=1024\nposition=1 length=30 duplicates=n modifiable=n "
         "type=zstring alternate=n segment=y\nposition=31 length=26 duplicates=n modifiable=n "
         "type=zstring alternate=n segment=n\nposition=1 length=30 duplicates=y modifiable=n "
         "type=zstring alternate=n segment=n\n",
         "record=30 variable=n key=1 page=512\nposition=1 length=20 duplicates=y modifiable=n "
         "type=string alternate=y segment=n\nname=upper.alt\n",
         "/* comment */ record=8 variable=n key=1 page=512\nposition=1 length=4" + seg,
         "record=8 variable=n key=1 page=512\nposition=1 length=2 duplicates=n modifiable=y "
         "type=int alternate=n null=y value=0 segment=n\n\x1a",
         "record=64 variable=y key=2 page=1024 replace=n\nposition=1 length=4 duplicates=n "
         "modifiable=n type=unsigned alternate=n segment=n\nposition=5 length=10 duplicates=y "
         "modifiable=y type=lstring descending=y alternate=n caseinsensitive=y segment=n\n",
         "record=8 variable=n page=512 key=1\nposition=1 length=4" + seg});
}

// Lengths count content bytes only: in "3,a,b" the content is "a,b", and in "4 ab\r\n\r\n" it is
// "ab\r\n", followed by the closing line end. The last seed announces 65535 bytes and holds none.
void seqseeds() {
  seeds("rfseq", {"3,abc\r\n5,hello\r\n\x1a", "0,\r\n", "4 ab\r\n\r\n", "2,xy\r\n",
                  "10,0123456789\r\n3,a,b\r\n\x1a\x1a", "65535,"});
}

// Creates a record file at path from a Create buffer and inserts records.
void recordfile(const std::string& path, std::vector<uint8_t> spec, const std::vector<std::string>& recs) {
  // The same position block goes through create, open, insert and close, so it must outlive all
  // four calls.
  uint8_t pos[recmgr::posblocksize] = {};
  std::vector<char> key(path.begin(), path.end());
  // The path goes in as the key, and key.size() counts this closing zero.
  key.push_back(0);
  uint16_t len = uint16_t(spec.size());
  recmgr::call(recmgr::opcreate, pos, spec.data(), &len, key.data(), int(key.size()), 0);
  recmgr::call(recmgr::opopen, pos, nullptr, nullptr, key.data(), int(key.size()), 0);
  // Each record is copied because the call takes a writable buffer, and recs is const.
  for (std::string r : recs) {
    uint16_t n = uint16_t(r.size());
    uint8_t kb[255];
    recmgr::call(recmgr::opinsert, pos, r.data(), &n, kb, sizeof kb, 0);
  }
  // The callers read the file back as seed bytes, so it is closed before this returns.
  recmgr::call(recmgr::opclose, pos, nullptr, nullptr, nullptr, 0, 0);
}

void recmgrseeds() {
  testcommon::TempDir dir;
  std::string p = dir.file("c.dat");
  // Each record is 30 + 26 = 56 bytes: "John Doe" is 8 + 22 zeros, "FAVORITE COLOR" 14 + 12.
  recordfile(p, pqdata::createbuffer("qorpnqs2.dat"),
             {std::string("John Doe") + std::string(22, '\0') + "FAVORITE COLOR" + std::string(12, '\0'),
              std::string("Ann") + std::string(27, '\0') + "SURVEY" + std::string(20, '\0')});
  seed("recmgr", "completions", testcommon::readfile(p));
  p = dir.file("e.dat");
  recordfile(p, pqdata::createbuffer("qorpnqt2.dat"), {});
  seed("recmgr", "empty", testcommon::readfile(p));
}

void legacyseeds() {
  legacygen::Plan a;
  // A segment starts with offset, length and flags. Key 0 is bytes 0-3; key 1 is bytes 4-11 with
  // duplicates allowed, which the first two records use by sharing "EFGHIJKL".
  a.keys = {{{{0, 4, 0, 0, 0}}}, {{{4, 8, 1, 0, 0}}}};
  a.records = {"abcdEFGHIJKLmnop", "bcdeEFGHIJKLmnop", "cdefXYZXYZXYmnop"};
  seed("legacy", "pre6", legacygen::build(a).bytes);
  legacygen::Plan b = a;
  b.form = 6;
  // An index into records: the one starting "bcde" becomes a deleted slot.
  b.deleted = {1};
  seed("legacy", "v6", legacygen::build(b).bytes);
  // Copied from a, not b, so it has neither form 6 nor the deletion.
  legacygen::Plan c = a;
  c.variable = true;
  // The first record runs 9 bytes past the 16 of the second, which gives one record with a tail
  // and one without.
  c.records = {"abcdEFGHIJKLmnop tail one", "bcdeEFGHIJKLmnop"};
  seed("legacy", "variable", legacygen::build(c).bytes);
}

// A report input: flags, type, name, then records (kind, length, content).
std::string reportinput(int flags, int type, const std::string& name,
                        const std::vector<std::pair<int, std::string>>& recs) {
  // Must match how fuzz_reports takes its input apart. The length is a single byte, so content may
  // have at most 255 bytes. The name may have at most 24: parse stops after 25 bytes, and the
  // closing zero would then be read as a record kind.
  std::string s;
  s += char(flags);
  // Low byte first, as the target puts the type together.
  s += char(type & 0xFF);
  s += char(type >> 8);
  s += name;
  s += '\0';
  for (const auto& r : recs) s += char(r.first) + std::string(1, char(r.second.size())) + r.second;
  return s;
}

void reportseeds() {
  // The explicit lengths keep the zero bytes, at which a plain literal would end.
  std::string q0("\0\0", 2), q1("\1\0", 2);
  // The 26 N only hold the place of the name, since parse copies the definition's name over them.
  std::string question = q0 + std::string(26, 'N') + std::string("\4\0", 2) + "Red";
  std::string answer = q0 + std::string(26, 'N') + "John" + std::string(26, '\0') + "Blue\rGreen";
  // After the name come the 16-bit values 3, 1 and 32767, low byte first.
  std::string tally = std::string(26, 'N') + std::string("\3\0\1\0\xff\x7f", 6);
  std::string uid = "John";
  // The low two flag bits choose the report, and 12 is 4 + 8, interactive plus stream output. A
  // kind 3 record gives the User-ID, from which parse builds a completion record carrying the
  // definition's name.
  seeds("reports", {reportinput(1, 1, "FAVORITE", {{0, question}, {2, tally}}),
                    reportinput(2, 2, "SURVEY", {{0, question}, {0, q1 + std::string(26, 'N') + "\1\0"},
                                                 {1, answer}}),
                    reportinput(0, 1, "FAVORITE", {{3, uid}, {0, question}, {1, answer}}),
                    reportinput(12, 2, "SURVEY", {{0, question}, {1, answer}, {2, tally}})});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeseeds CORPUSDIR\n");
    return 2;
  }
  root = argv[1];
  // Needed before the first seed, which makes only the directory below this one.
  mkdir(root.c_str(), 0755);
  optionseeds();
  cmdlineseeds();
  descseeds();
  seqseeds();
  recmgrseeds();
  legacyseeds();
  reportseeds();
  return 0;
}
