// Reading a description file into a Create buffer.
#include "tools/rfutil/describe.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "tools/rfutil/elements.h"
#include "tools/rfutil/failure.h"

namespace {

using namespace recmgr;

// A key type as description files name it (the lengths each allows are the
// engine's, recmgr::keytypecheck).
struct TypeName {
  const char* name;
  int code;
};

constexpr TypeName typenames[] = {
    {"string", ktstring},   {"integer", ktinteger}, {"float", ktfloat},     {"date", ktdate},
    {"time", kttime},       {"decimal", ktdecimal}, {"money", ktmoney},     {"logical", ktlogical},
    {"numeric", ktnumeric}, {"bfloat", ktbfloat},   {"lstring", ktlstring}, {"zstring", ktzstring},
    {"unsigned binary", ktunsigned},                {"autoincrement", ktautoinc},
};

// Bytes of a data page that hold no record: 6 of page overhead and the
// record's 2-byte usage count.
constexpr long pageuse = 8;


// Lower-cases ASCII letters.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Stores a 16-bit value at byte at of b.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { recmgr::put16(&b[at], v); }

// The elements being read and what has been gathered so far.
struct Reader {
  // Starts reading the elements.
  explicit Reader(Elements e) : el(std::move(e)) {}
  Elements el;
  std::vector<uint8_t> keys;     // key segment descriptors
  uint16_t reclen = 0;
  // Segments that sort through an ACS: where their descriptor starts in keys
  // and the ACS file their key names ("" until named: the file-wide one).
  struct AcsUse {
    size_t at;
    std::string file;
  };
  std::vector<AcsUse> acsuses;
  size_t keyuses = 0;            // first entry of acsuses of the key being read
  std::string lastname;          // the last name= read: the file-wide ACS
  int usekeynum = 0;

  // A number in lo..hi.
  long number(const std::string& v, const char* what, long lo, long hi) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || n < lo || n > hi)
      el.fail(std::string(what) + "=" + v + ": must be a number from " + std::to_string(lo) +
              " to " + std::to_string(hi));
    return n;
  }
  // y or n (yes and no too).
  int yes(const std::string& v, const char* what) {
    std::string l = lower(v);
    if (l == "y" || l == "yes") return 1;
    if (l == "n" || l == "no") return 0;
    el.fail(std::string(what) + "=" + v + ": must be y or n");
  }
  // A y/n element that must come next.
  int needyes(const char* what) { return yes(el.need(what), what); }
  // An optional y/n element; 0 when absent.
  int takeyes(const char* what) {
    const std::string* v = el.take(what);
    return v ? yes(*v, what) : 0;
  }
};

// The key type named by a full name or an unambiguous prefix of 3 letters or more.
const TypeName& keytype(Reader& r, const std::string& v) {
  std::string l = lower(v);
  if (l == "btl") l = "bfloat";
  const TypeName* found = nullptr;
  int matches = 0;
  for (const TypeName& t : typenames) {
    std::string n = t.name;
    if (n == l) return t;
    if (l.size() >= 3 && n.compare(0, l.size(), l) == 0) found = &t, ++matches;
  }
  if (matches != 1) r.el.fail("type=" + v + ": not a key type");
  return *found;
}

// Checks a segment's length against its type and the record.
void checksegment(Reader& r, const TypeName& t, long position, long length) {
  int st = recmgr::keytypecheck(t.code, static_cast<int>(length));
  if (st == recmgr::stkeytype)
    r.el.fail(std::string("key type \"") + t.name + "\" is not served by this record manager");
  if (st != recmgr::stok)
    r.el.fail("length=" + std::to_string(length) + " is not allowed for type " + t.name);
  if (position + length - 1 > r.reclen)
    r.el.fail("the segment at position " + std::to_string(position) + " ends beyond the record");
}

// The null elements of a segment; returns its null flags and sets the null byte.
uint16_t nullflags(Reader& r, uint8_t* nullvalue) {
  uint16_t flags = 0;
  if (r.takeyes("manual")) flags |= recmgr::kfnullany;
  if (r.takeyes("null")) flags |= recmgr::kfnullall;
  if (const std::string* v = r.el.take("nullkey")) {
    std::string l = lower(*v);
    if (l == "allsegs") flags |= recmgr::kfnullall;
    else if (l == "anyseg") flags |= recmgr::kfnullany;
    else if (l != "n" && l != "no") r.el.fail("nullkey=" + *v + ": must be allsegs, anyseg or n");
  }
  if (!flags) return 0;
  const std::string& v = r.el.need("value");
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 16);
  if (v.empty() || v.size() > 2 || *end || n < 0) r.el.fail("value=" + v + ": must be one or two hexadecimal digits");
  *nullvalue = static_cast<uint8_t>(n);
  return flags;
}

// One segment; returns 1 when another segment of the same key follows.
int segment(Reader& r, uint16_t* keytotal) {
  uint8_t seg[recmgr::keyspecsize] = {};
  if (const std::string* v = r.el.take("keynum")) seg[14] = static_cast<uint8_t>(r.number(*v, "keynum", 0, 118));
  long position = r.number(r.el.need("position"), "position", 1, 4088);
  long length = r.number(r.el.need("length"), "length", 1, 255);
  uint16_t flags = recmgr::kfext;
  if (r.needyes("duplicates")) flags |= recmgr::kfdup;
  if (r.needyes("modifiable")) flags |= recmgr::kfmod;
  const TypeName& t = keytype(r, r.el.need("type"));
  checksegment(r, t, position, length);
  if (r.takeyes("descending")) flags |= recmgr::kfdesc;
  if (r.needyes("alternate")) flags |= recmgr::kfacs, r.acsuses.push_back({r.keys.size(), ""});
  if (r.takeyes("caseinsensitive")) flags |= recmgr::kfnocase;
  if (r.takeyes("repeatdup")) flags |= recmgr::kfrepeat;
  flags |= nullflags(r, &seg[11]);
  int more = r.needyes("segment");
  if (more) flags |= recmgr::kfseg;
  *keytotal = static_cast<uint16_t>(*keytotal + length);
  if (*keytotal > 255) r.el.fail("the key is longer than 255 bytes");
  seg[0] = static_cast<uint8_t>(position), seg[1] = static_cast<uint8_t>(position >> 8);
  seg[2] = static_cast<uint8_t>(length);
  seg[4] = static_cast<uint8_t>(flags), seg[5] = static_cast<uint8_t>(flags >> 8);
  seg[10] = static_cast<uint8_t>(t.code);
  r.keys.insert(r.keys.end(), seg, seg + sizeof seg);
  return more;
}

// A name= ending a key: the ACS file of that key's segments, and the
// file-wide one for keys without their own unless a later name= follows.
void acsname(Reader& r) {
  if (const std::string* v = r.el.take("name")) {
    for (size_t i = r.keyuses; i < r.acsuses.size(); ++i) r.acsuses[i].file = *v;
    r.lastname = *v;
  }
  r.keyuses = r.acsuses.size();
  if (r.el.take("countryid") || r.el.take("codepageid"))
    r.el.fail("international sort orders (countryid=, codepageid=) are not supported");
}

// The 265-byte ACS block from its file. One byte more than a block is read,
// so a longer file (or a device without end) is refused, not read whole;
// a folder or an unreadable file is a failure of its own.
std::vector<uint8_t> acsblock(Reader& r, const std::string& name) {
  std::vector<uint8_t> b(recmgr::acssize + 1);
  std::FILE* in = std::fopen(name.c_str(), "rb");
  size_t got = in ? std::fread(b.data(), 1, b.size(), in) : 0;
  bool failed = !in || std::ferror(in);
  if (in) std::fclose(in);
  if (failed) r.el.fail(name + ": cannot read the collating sequence file");
  b.resize(got);
  if (b.size() != recmgr::acssize || b[0] != 0xAC)
    r.el.fail(name + ": not a collating sequence file (265 bytes starting with 0xAC)");
  return b;
}

// The ACS blocks the keys use, by number. One sequence for the whole file is
// number 0 under the plain alternate flag; keys of different sequences get
// numbered ACSs (flags 0x0420, the number in byte 15 of each segment).
std::vector<uint8_t> acsblocks(Reader& r) {
  std::vector<std::string> files;
  for (Reader::AcsUse& u : r.acsuses) {
    if (u.file.empty()) u.file = r.lastname;
    if (u.file.empty()) r.el.fail("alternate=y needs name= with the collating sequence file");
    if (std::find(files.begin(), files.end(), u.file) == files.end()) files.push_back(u.file);
  }
  for (const Reader::AcsUse& u : r.acsuses) {
    if (files.size() < 2) break;
    size_t n = static_cast<size_t>(std::find(files.begin(), files.end(), u.file) - files.begin());
    r.keys[u.at + 5] = static_cast<uint8_t>(r.keys[u.at + 5] | (recmgr::kfnocase >> 8));
    r.keys[u.at + 15] = static_cast<uint8_t>(n);
  }
  std::vector<uint8_t> blocks;
  for (const std::string& f : files) {
    std::vector<uint8_t> b = acsblock(r, f);
    blocks.insert(blocks.end(), b.begin(), b.end());
  }
  return blocks;
}

// The file-level elements after variable=; returns the file flags.
uint16_t fileoptions(Reader& r, int variable, std::vector<uint8_t>& head) {
  uint16_t flags = variable ? ffvariable : 0;
  if (const std::string* v = r.el.take("dupkey")) {
    long n = r.number(*v, "dupkey", 0, 119);
    if (n) flags |= ffdupptrs, head[12] = static_cast<uint8_t>(n);
  }
  if (r.takeyes("truncate")) {
    if (!variable) r.el.fail("truncate=y: blank truncation needs variable-length records (variable=y)");
    flags |= fftruncate;
  }
  if (r.takeyes("compress")) flags |= ffcompress;
  return flags;
}

// The elements between page= and the first segment; returns more file flags.
uint16_t pageoptions(Reader& r, Description& d, std::vector<uint8_t>& head) {
  uint16_t flags = 0;
  if (const std::string* v = r.el.take("allocation"))
    flags |= ffprealloc, put16(head, 14, static_cast<uint16_t>(r.number(*v, "allocation", 1, 65535)));
  if (const std::string* v = r.el.take("replace")) d.replace = r.yes(*v, "replace");
  if (const std::string* v = r.el.take("data")) if (!r.yes(*v, "data")) flags |= ffkeyonly;
  if (const std::string* v = r.el.take("fthreshold")) {
    long t = r.number(*v, "fthreshold", 5, 30);
    if (t != 5 && t != 10 && t != 20 && t != 30) r.el.fail("fthreshold=" + *v + ": must be 5, 10, 20 or 30");
    flags |= static_cast<uint16_t>(t == 10 ? fffree10 : t == 20 ? fffree20 : t == 30 ? fffree30 : 0);
  }
  if (r.takeyes("vats")) flags |= ffvats;
  r.takeyes("huge");
  if (r.takeyes("balance")) flags |= ffbalance;
  if (r.takeyes("usekeynum")) flags |= ffkeynums;
  r.el.take("sysdataonrecord");
  return flags;
}

}  // namespace

const char* keytypeword(int code) {
  for (const TypeName& t : typenames)
    if (t.code == code) return t.name;
  return nullptr;
}

Description describe(const std::string& text, const std::string& filename) {
  Reader r(Elements(text, filename));
  Description d;
  std::vector<uint8_t> head(recmgr::filespecsize, 0);
  r.reclen = static_cast<uint16_t>(r.number(r.el.need("record"), "record", 4, 4088));
  uint16_t flags = fileoptions(r, r.needyes("variable"), head);
  long nkeys = r.number(r.el.need("key"), "key", 0, 119);
  // One rule, said whole whichever part of it a value breaks.
  std::string pagetext = r.el.need("page");
  char* end = nullptr;
  long page = std::strtol(pagetext.c_str(), &end, 10);
  if (pagetext.empty() || *end || page < 512 || page > 4096 || page % 512)
    r.el.fail("page=" + pagetext + ": must be a multiple of 512 from 512 to 4096");
  if (r.reclen > page - pageuse)
    r.el.fail("record=" + std::to_string(r.reclen) + " does not fit a page of " + std::to_string(page) +
              " bytes (at most " + std::to_string(page - pageuse) + ")");
  flags |= pageoptions(r, d, head);
  for (long k = 0; k < nkeys; ++k) {
    uint16_t total = 0;
    while (segment(r, &total)) {}
    acsname(r);
  }
  acsname(r);
  r.el.finish();
  put16(head, 0, r.reclen);
  put16(head, 2, static_cast<uint16_t>(page));
  put16(head, 4, static_cast<uint16_t>(nkeys));
  put16(head, 10, flags);
  std::vector<uint8_t> acs = acsblocks(r);
  d.layout = head;
  d.layout.insert(d.layout.end(), r.keys.begin(), r.keys.end());
  d.layout.insert(d.layout.end(), acs.begin(), acs.end());
  return d;
}
