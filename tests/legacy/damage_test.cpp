// Damaged and unsupported files give a status and a reason, never records:
// truncation, pointers outside the file, loops in chains, counts that do not
// match, compressed and variable-tail-table files, later versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "recmgr/legacy/legacy.h"
#include "tests/legacy/fixtures.h"

namespace {

using legacygen::Output;
using legacygen::Plan;
using legacygen::get16;
using legacygen::put16;

// The sample files the damage is done to: variable records, deleted records,
// two linked keys; the 6.x one with shadow pages and its second copies current.
Plan base(int form) {
  Plan s = legacytest::sampleplan(form, 512, true, 40);
  if (form == 6) s.shadow = true, s.second = true;
  return s;
}

// The file offset of record i's variable-tail pointer.
size_t tailat(const Plan& s, const Output& o, size_t i) { return o.slotat[i] + o.datafix + s.reclen; }

// The file offset of record i's duplicate pointer pair for linked key j.
size_t dupat(const Output& o, size_t i, int j) { return o.slotat[i] + o.dupsat + 8 * static_cast<size_t>(j); }

// The file offset of the fragment record i's tail starts with (pre-6: physical
// page; 6.x: logical page, found among the generator's variable pages).
size_t firstfragment(const Plan& s, const Output& o, const std::string& b, size_t i) {
  size_t t = tailat(s, o, i);
  uint32_t page = static_cast<uint8_t>(b[t]) << 16 | static_cast<uint8_t>(b[t + 2]) << 8 | static_cast<uint8_t>(b[t + 1]);
  uint32_t f = static_cast<uint8_t>(b[t + 3]);
  uint32_t phys = page;
  if (s.form == 6)
    for (uint32_t v : o.varpages)
      if ((static_cast<uint8_t>(b[v * s.ps]) << 16 | get16(b, v * s.ps + 2)) == page) phys = v;
  size_t pg = static_cast<size_t>(phys) * s.ps;
  return pg + (get16(b, pg + s.ps - 2 - 2 * f) & 0x7FFF);
}

struct Damage {
  const char* name;
  std::function<void(std::string&, const Plan&, const Output&)> apply;
  int want;
};

// Record 7 has a two-fragment tail, 8 a tail of its own; records 0, 6, 12 ... 36
// form one chain of key 1 (linked pair 0), oldest first.
const Damage common[] = {
    {"count one more", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x1C, get16(b, o.fcrat + 0x1C) + 1); }, 2},
    {"count one less", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x1C, get16(b, o.fcrat + 0x1C) - 1); }, 2},
    {"count zero", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x1C, 0); }, 2},
    {"compressed", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x106, get16(b, o.fcrat + 0x106) | 0x0008); }, 30},
    {"variable-tail tables", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x106, get16(b, o.fcrat + 0x106) | 0x0800); }, 30},
    {"key-only", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x106, get16(b, o.fcrat + 0x106) | 0x0010); }, 30},
    {"count beyond any slot count", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x1A, 0xFFFF); }, 2},
    {"accelerated", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x0A, 1); }, 42},
    {"physical length too small", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x18, 12); }, 2},
    {"physical length zero", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x18, 0); }, 2},
    {"physical length over a page", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x18, 600); }, 2},
    {"record length zero", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x16, 0); }, 2},
    {"too many keys", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x14, 200); }, 2},
    {"shorter than a page", [](std::string& b, const Plan&, const Output&) { b.resize(300); }, 2},
    {"tail pointer outside", [](std::string& b, const Plan& s, const Output& o) { b.replace(tailat(s, o, 7), 4, std::string("\x00\x00\xFF\x00", 4)); }, 2},
    {"tail shared by two records", [](std::string& b, const Plan& s, const Output& o) { b.replace(tailat(s, o, 8), 4, b.substr(tailat(s, o, 7), 4)); }, 2},
    {"tail fragment pointing at itself", [](std::string& b, const Plan& s, const Output& o) { b.replace(firstfragment(s, o, b, 7), 4, b.substr(tailat(s, o, 7), 4)); }, 2},
    {"duplicate pointer outside", [](std::string& b, const Plan&, const Output& o) { legacygen::putswapped(b, dupat(o, 0, 0) + 4, 0x7FFFFFF0); }, 2},
    {"duplicate pointer at no record", [](std::string& b, const Plan&, const Output& o) { legacygen::putswapped(b, dupat(o, 0, 0) + 4, o.pos[0] + 1); }, 2},
    {"duplicate chain broken", [](std::string& b, const Plan&, const Output& o) { legacygen::putswapped(b, dupat(o, 0, 0) + 4, o.pos[12]); }, 2},
    {"duplicate chain closed into a ring", [](std::string& b, const Plan&, const Output& o) {
       legacygen::putswapped(b, dupat(o, 36, 0) + 4, o.pos[0]);
       legacygen::putswapped(b, dupat(o, 0, 0), o.pos[36]);
     }, 2},
    {"duplicate pointer at itself", [](std::string& b, const Plan&, const Output& o) {
       legacygen::putswapped(b, dupat(o, 36, 0) + 4, o.pos[36]);
     }, 2},
};

const Damage pre6[] = {
    {"truncated by a page", [](std::string& b, const Plan&, const Output&) { b.resize(b.size() - 512); }, 2},
    {"truncated inside a page", [](std::string& b, const Plan&, const Output&) { b.resize(b.size() - 100); }, 2},
    {"needs recovery", [](std::string& b, const Plan&, const Output&) { put16(b, 0x22, 0xFFFF); }, 2},
    {"format level 6", [](std::string& b, const Plan&, const Output&) { b[7] = 6; }, 30},
    {"key outside the record", [](std::string& b, const Plan&, const Output&) { put16(b, 0x110 + 0x14, 15); }, 2},
    {"more keys than blocks", [](std::string& b, const Plan&, const Output&) { put16(b, 0x14, 5); }, 2},
    {"free chain outside", [](std::string& b, const Plan&, const Output&) { legacygen::putswapped(b, 0x10, 0x7FFFFFF0); }, 2},
    {"free chain off a slot", [](std::string& b, const Plan& s, const Output& o) { legacygen::putswapped(b, 0x10, o.slotat[s.deleted.back()] + 1); }, 2},
    {"free chain at a slot place of a page that holds no records", [](std::string& b, const Plan& s, const Output& o) {
       uint32_t pg = 1;
       while (std::count(o.datapages.begin(), o.datapages.end(), pg)) pg++;
       // The chain's last slot goes on to just past that page's header, where
       // the chain then ends.
       legacygen::putswapped(b, o.slotat[s.deleted.front()], pg * s.ps + 6);
       legacygen::putswapped(b, pg * s.ps + 6, 0xFFFFFFFF);
     }, 2},
    {"free chain loop", [](std::string& b, const Plan& s, const Output& o) {
       legacygen::putswapped(b, o.slotat[s.deleted.front()], o.slotat[s.deleted.back()]);
     }, 2},
    {"tail pointer at the header", [](std::string& b, const Plan& s, const Output& o) { b.replace(tailat(s, o, 7), 4, std::string("\x00\x00\x00\x00", 4)); }, 2},
    {"tail pointer at a data page", [](std::string& b, const Plan& s, const Output& o) {
       b.replace(tailat(s, o, 7), 4, std::string("\x00", 1) + static_cast<char>(o.datapages[0]) + std::string("\x00\x00", 2));
     }, 2},
    {"tail to a deleted fragment", [](std::string& b, const Plan& s, const Output& o) {
       size_t t = tailat(s, o, 7);
       uint32_t page = static_cast<uint8_t>(b[t + 1]);
       put16(b, page * 512 + 512 - 2 - 2 * static_cast<uint8_t>(b[t + 3]), 0xFFFF);
     }, 2},
};

// The current FCR of the 6.x base is page 1; page 0 is the stale copy.
const Damage v6[] = {
    {"later version", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x4A, 0x0700); }, 30},
    {"earlier version word", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x4A, 0x0500); }, 30},
    {"compressed flag only in the stale header", [](std::string& b, const Plan&, const Output&) { put16(b, 0x106, get16(b, 0x106) | 0x0008); }, 0},
    {"page sizes of the headers differ", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x08, 1024); }, 2},
    {"key table count differs", [](std::string& b, const Plan&, const Output& o) { b[o.fcrat + 0x76] = 2; }, 2},
    {"key table past the page", [](std::string& b, const Plan&, const Output& o) { put16(b, o.fcrat + 0x78, 0x1FF); }, 2},
    {"segment before the record", [](std::string& b, const Plan&, const Output& o) {
       put16(b, o.fcrat + get16(b, o.fcrat + 0x110) + 0x14, 1);
     }, 2},
    {"data page header of another page", [](std::string& b, const Plan&, const Output& o) { b[o.datapages[0] * 512 + 2] ^= 0x40; }, 2},
    {"data page of another type", [](std::string& b, const Plan&, const Output& o) { b[o.datapages[0] * 512 + 1] = 'V'; }, 2},
    {"both page table copies damaged", [](std::string& b, const Plan&, const Output&) { b[2 * 512] = 'X', b[3 * 512] = 'X'; }, 2},
    {"current page table copy damaged", [](std::string& b, const Plan&, const Output&) { b[3 * 512 + 1] = 'X'; }, 2},
    {"two entries share a page", [](std::string& b, const Plan&, const Output& o) {
       uint32_t L = get16(b, o.datapages[0] * 512 + 2);
       put16(b, 3 * 512 + 4 + 4 * L + 2, o.datapages[1]);
     }, 2},
    {"entry past the end of the file", [](std::string& b, const Plan&, const Output& o) {
       uint32_t L = get16(b, o.datapages[1] * 512 + 2);
       put16(b, 3 * 512 + 4 + 4 * L + 2, 0xFFF0);
     }, 2},
    {"tail pointer at a data page", [](std::string& b, const Plan& s, const Output& o) {
       uint32_t L = get16(b, o.datapages[0] * 512 + 2);
       b.replace(tailat(s, o, 7), 4, std::string("\x00", 1) + static_cast<char>(L) + std::string("\x00\x00", 2));
     }, 2},
    // The last page is the stale shadow copy: losing it loses nothing live.
    {"stale last page cut off", [](std::string& b, const Plan&, const Output&) { b.resize(b.size() - 512); }, 0},
    {"stale last page cut short", [](std::string& b, const Plan&, const Output&) { b.resize(b.size() - 100); }, 0},
    {"truncated into the live pages", [](std::string& b, const Plan&, const Output&) { b.resize(b.size() - 612); }, 2},
    {"shorter than four pages", [](std::string& b, const Plan&, const Output&) { b.resize(3 * 512); }, 2},
};

// Applies each damage to a fresh copy of the form's base file.
void run(int form, const Damage* list, size_t n) {
  Plan s = base(form);
  Output o = legacygen::build(s);
  {
    legacy::File f;
    std::string why;
    ASSERT_EQ(legacytest::readbytes(o.bytes, f, why), 0) << "undamaged: " << why;
  }
  for (size_t i = 0; i < n; i++) {
    SCOPED_TRACE(list[i].name);
    std::string b = o.bytes;
    list[i].apply(b, s, o);
    ASSERT_NE(b, o.bytes) << "the damage changed nothing";
    legacy::File f;
    std::string why;
    int st = legacytest::readbytes(b, f, why);
    EXPECT_EQ(st, list[i].want) << why;
    if (st != 0) {
      EXPECT_FALSE(why.empty());
      EXPECT_TRUE(f.records.empty());
    }
  }
}

TEST(LegacyDamage, PreSixCommon) { run(5, common, std::size(common)); }
TEST(LegacyDamage, PreSixOnly) { run(5, pre6, std::size(pre6)); }
TEST(LegacyDamage, SixXCommon) { run(6, common, std::size(common)); }
TEST(LegacyDamage, SixXOnly) { run(6, v6, std::size(v6)); }

TEST(LegacyDamage, FreeChainAtTheLastByteOfTheFile) {
  // One-byte slots: a free-chain entry in the very last slot would hold its
  // 4-byte successor partly past the end of the file.
  Plan s = legacytest::sampleplan(5, 512, false, 10);
  s.keys.clear();
  Output o = legacygen::build(s);
  std::string b = o.bytes;
  put16(b, 0x16, 1);
  put16(b, 0x18, 1);
  legacygen::putswapped(b, 0x10, static_cast<uint32_t>(b.size() - 1));
  legacy::File f;
  std::string why;
  EXPECT_EQ(legacytest::readbytes(b, f, why), 2);
  EXPECT_NE(why.find("outside"), std::string::npos) << why;
}

TEST(LegacyDamage, ImplausibleBlankCountsAreRefused) {
  // Each record may add up to 65,535 restored blanks; together they must stay
  // within a small multiple of the file's size.
  for (int form : {5, 6}) {
    Plan s = legacytest::sampleplan(form, 4096, true, 200);
    s.truncate = true;
    Output o = legacygen::build(s);
    std::string b = o.bytes;
    for (size_t i = 0; i < s.records.size(); i++)
      if (o.pos[i]) put16(b, o.slotat[i] + o.datafix + s.reclen + 4, 0xFFFF);
    legacy::File f;
    std::string why;
    EXPECT_EQ(legacytest::readbytes(b, f, why), 2) << form;
    EXPECT_NE(why.find("blank"), std::string::npos) << why;
    // A few long runs of blanks are fine.
    b = o.bytes;
    put16(b, o.slotat[0] + o.datafix + s.reclen + 4, 0xFFFF);
    ASSERT_EQ(legacytest::readbytes(b, f, why), 0) << why;
    auto r = std::find_if(f.records.begin(), f.records.end(), [&](const legacy::Record& x) { return x.pos == o.pos[0]; });
    ASSERT_NE(r, f.records.end());
    ASSERT_EQ(r->len, s.records[0].size() + 0xFFFF);
    const uint8_t* d = legacy::recdata(f, static_cast<size_t>(r - f.records.begin()));
    EXPECT_TRUE(std::all_of(d + s.records[0].size(), d + r->len, [](uint8_t c) { return c == ' '; }));
  }
}

TEST(LegacyDamage, MessagesSayWhy) {
  Plan s = base(6);
  Output o = legacygen::build(s);
  struct { uint16_t flag; const char* word; } cases[] = {{0x0008, "compressed"}, {0x0800, "variable-tail"}};
  for (auto c : cases) {
    std::string b = o.bytes;
    put16(b, o.fcrat + 0x106, get16(b, o.fcrat + 0x106) | c.flag);
    legacy::File f;
    std::string why;
    EXPECT_EQ(legacytest::readbytes(b, f, why), 30);
    EXPECT_NE(why.find(c.word), std::string::npos) << why;
  }
}

// The header's key count at its limit and one past it: 119 keys (each one
// byte of a 120-byte record, with duplicates) read in both forms; 120 are
// refused as a damaged header (a 6.x key table of 120 keys does not fit a
// 4096-byte page at all, so that form has only the first row).
TEST(LegacyDamage, KeyCountAtTheLimitAndOnePast) {
  for (int form : {5, 6}) {
    for (int keys : {119, 120}) {
      if (form == 6 && keys == 120) continue;
      Plan s;
      s.form = form;
      s.ps = 4096;
      s.reclen = 120;
      for (int k = 0; k < keys; k++)
        s.keys.push_back(legacygen::Key{{{static_cast<uint16_t>(k), 1, 0x0001 | 0x0100, 0, 0}}});
      for (char c : std::string("bca")) s.records.push_back(std::string(120, c));
      Output o = legacygen::build(s);
      legacy::File f;
      std::string why;
      int st = legacytest::readbytes(o.bytes, f, why);
      SCOPED_TRACE("form " + std::to_string(form) + ", " + std::to_string(keys) + " keys");
      if (keys == 119) {
        EXPECT_EQ(st, 0) << why;
        EXPECT_EQ(f.records.size(), 3u);
      } else {
        EXPECT_EQ(st, 2);
        EXPECT_NE(why.find("119"), std::string::npos) << why;
      }
    }
  }
}

// A file whose key sorts through a collating sequence: its page damaged
// (the sequence's mark, and for pre-6 the page's own header) is refused, in
// both forms.
TEST(LegacyDamage, DamagedCollatingSequencePage) {
  for (int form : {5, 6}) {
    Plan s = legacytest::sampleplan(form, 512, false, 12);
    s.keys = legacytest::samplekeys(true, false);
    s.acs = true;
    s.acstable = legacygen::uppertable();
    Output o = legacygen::build(s);
    legacy::File f;
    std::string why;
    ASSERT_EQ(legacytest::readbytes(o.bytes, f, why), 0) << form << ": " << why;
    size_t mark = o.bytes.find("\xAC" "UPPER");
    ASSERT_NE(mark, std::string::npos);
    std::vector<std::pair<std::string, size_t>> damages = {{"mark", mark}};
    if (form == 5) damages.push_back({"page header", 512 + 2});
    for (const auto& [what, at] : damages) {
      std::string b = o.bytes;
      b[at] = static_cast<char>(b[at] ^ 0x55);
      legacy::File g;
      EXPECT_EQ(legacytest::readbytes(b, g, why), 2) << form << " " << what;
      EXPECT_NE(why.find("collating sequence"), std::string::npos) << form << " " << what << ": " << why;
    }
  }
}

}  // namespace
