// stat: the file's statistics and key table in the maintenance utility's layout.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "recmgr/byteorder.h"
#include "recmgr/codes.h"
#include "recmgr/fileform.h"
#include "termtext/visible.h"
#include "tools/rfutil/commands.h"
#include "tools/rfutil/engine.h"

namespace {

// Names of the key types as the key table shows them.
constexpr const char* typelabels[] = {
    "String",  "Integer", "Float",   "Date",    "Time",    "Decimal",         "Money",
    "Logical", "Numeric", "BFloat",  "LString", "ZString", "Note",            "LVar",
    "Unsigned Binary", "AutoIncrement",
};

// Key flags and their letters, in the order they are shown.
struct FlagLetter {
  uint16_t flag;
  char letter;
};
constexpr FlagLetter flagletters[] = {
    {recmgr::kfmod, 'M'},     {recmgr::kfdup, 'D'},     {recmgr::kfrepeat, 'R'},
    {recmgr::kfnocase, 'I'},  {recmgr::kfdesc, '<'},    {recmgr::kfnullany, 'A'},
    {recmgr::kfnullall, 'L'},
};

using recmgr::get16;
using recmgr::get32;

// "Yes" or "No".
const char* yesno(int b) { return b ? "Yes" : "No"; }

// The type label of a segment (old-style keys: string or unsigned binary).
std::string typelabel(const uint8_t* seg) {
  int code = segtypecode(seg);
  return code < 16 ? typelabels[code] : "Type" + std::to_string(code);
}

// The ACS column of a segment: its ACS number, and for a segment that sorts
// through an ACS the name that ACS block gives (shown visibly: file-borne).
std::string acstext(const Layout& l, const uint8_t* seg) {
  std::string text = std::to_string(seg[15]);
  if (!(get16(seg + 4) & recmgr::kfacs)) return text;
  size_t at = recmgr::filespecsize + recmgr::keyspecsize * static_cast<size_t>(l.segments) +
              recmgr::acssize * seg[15];
  if (at + recmgr::acssize > l.raw.size()) return text + " (no table)";
  std::string name(reinterpret_cast<const char*>(l.raw.data() + at + 1), 8);
  while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.pop_back();
  return text + " " + termtext::visible(name);
}

// The flag letters of a segment.
std::string flagtext(uint16_t flags) {
  std::string s;
  for (const FlagLetter& f : flagletters)
    if ((flags & f.flag) && !(f.flag == recmgr::kfnocase && (flags & recmgr::kfacs))) s += f.letter;
  return s;
}

// The version line, and for a legacy file the line naming its form.
void printversion(const Layout& l, int form, int version) {
  if (form == recmgr::formpre6)
    std::printf("File Version = pre-6 (format level %d)\n", version);
  else
    std::printf("File Version = %u.%02u\n", l.version >> 4, (l.version & 0x0F) * 10);
  if (form == recmgr::formpre6) std::printf("File Format = legacy pre-6, read only\n");
  if (form == recmgr::formv6) std::printf("File Format = legacy 6.x, read only\n");
}

// The file-level lines.
void printfile(const std::string& name, const Layout& l, int form, int version) {
  std::printf("File Statistics for %s\n", termtext::visible(name).c_str());
  printversion(l, form, version);
  std::printf("Page Size = %u\n", l.pagesize);
  std::printf("Page Preallocation = %s\n", yesno(l.fileflags & recmgr::ffprealloc));
  std::printf("Key Only = %s\n", yesno(l.fileflags & recmgr::ffkeyonly));
  std::printf("Extended = No\n");
  std::printf("Total Records = %u\n", l.records);
  std::printf("Record Length = %u\n", l.reclen);
  std::printf("Record Compression = %s\n", yesno(l.fileflags & recmgr::ffcompress));
  std::printf("Variable Records = %s\n", yesno(l.variable()));
  std::printf("Available Linked Duplicate Keys = %u\n", l.dupptrs);
  std::printf("Balanced Key = %s\n", yesno(l.fileflags & recmgr::ffbalance));
  std::printf("System Data = No\n");
  std::printf("Total Number of Keys = %u\n", l.nkeys);
  std::printf("Total Number of Segments = %d\n\n", l.segments);
}

// The key table: one line per segment, each column as wide as its heading
// or its widest value, then the note on the starred column.
void printkeys(const Layout& l) {
  const std::vector<std::string> heads = {"Key", "Segment", "Position", "Length", "Type",
                                          "Flags", "Null Values*", "Unique Values", "ACS"};
  std::vector<std::vector<std::string>> rows;
  size_t at = recmgr::filespecsize;
  for (int k = 0; k < l.nkeys; ++k) {
    for (int s = 1; at + recmgr::keyspecsize <= l.raw.size(); ++s) {
      const uint8_t* seg = l.raw.data() + at;
      uint16_t flags = get16(seg + 4);
      char null[8] = "--";
      if (flags & (recmgr::kfnullall | recmgr::kfnullany)) std::snprintf(null, sizeof null, "%02X", seg[11]);
      rows.push_back({std::to_string(k), std::to_string(s), std::to_string(get16(seg)),
                      std::to_string(get16(seg + 2)), typelabel(seg), flagtext(flags), null,
                      std::to_string(get32(seg + 6)), acstext(l, seg)});
      at += recmgr::keyspecsize;
      if (!(flags & recmgr::kfseg)) break;
    }
  }
  // The widths of the maintenance utility's own layout, wider where a value needs it.
  const size_t least[] = {4, 7, 8, 7, 5, 5, 13, 13, 3};
  std::vector<size_t> width;
  for (size_t c = 0; c < heads.size(); ++c) {
    size_t w = std::max(heads[c].size(), least[c]);
    for (const auto& r : rows) w = std::max(w, r[c].size());
    width.push_back(w);
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t c = 0; c < cells.size(); ++c) {
      out += cells[c];
      if (c + 1 < cells.size()) out += std::string(width[c] + 1 - cells[c].size(), ' ');
    }
    std::printf("%s\n", out.c_str());
  };
  line(heads);
  for (const auto& r : rows) line(r);
  std::printf("\n* Null Values: the null byte of a null key in hexadecimal; -- for a key without one.\n"
              "Flags: M modifiable, D duplicates, R repeating duplicates, I case insensitive,\n"
              "< descending, A null key (any segment), L null key (all segments).\n");
}

}  // namespace

int cmdstat(const std::string& file) {
  RecordFile f(file, recmgr::modereadonly);
  Layout l = f.stat(1);
  int version = 0;
  int form = f.form(&version);
  printfile(file, l, form, version);
  printkeys(l);
  return 0;
}
