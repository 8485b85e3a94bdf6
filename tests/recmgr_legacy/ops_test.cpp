// Every get, step and position operation on a legacy file gives the same
// statuses, records and key values as on the same records in the engine's own
// form: one table of operations run on both files, results compared in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "recmgr/codes.h"
#include "tests/legacy/fixtures.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

using legacygen::Plan;
using namespace recmgr;

// One open file and its record positions (raw Get Position bytes) in step order.
struct Side {
  rmtest::RmFile f;
  std::vector<uint32_t> raws;
};

// What a call left: status, returned length, record bytes, key buffer.
std::string result(Side& s, int st, bool withkey = true) {
  std::string r = "st " + std::to_string(st) + " len " + std::to_string(s.f.datalen) + " rec " +
                  s.f.rec.substr(0, std::min<size_t>(s.f.datalen, s.f.rec.size()));
  return withkey ? r + " key " + s.f.key : r;
}

// The index of the current record's position among the file's positions.
std::string positionindex(Side& s) {
  uint32_t raw = 0;
  int st = s.f.position(&raw);
  auto it = std::find(s.raws.begin(), s.raws.end(), raw);
  return "st " + std::to_string(st) + " at " + std::to_string(st ? -1 : it - s.raws.begin());
}

using Op = std::function<std::string(Side&)>;

// Get first/last then next/previous to the end, every result.
Op walk(int first, int next, int k) {
  return [=](Side& s) {
    std::string out = result(s, s.f.get(first, k)) + "\n";
    for (int n = 0; n < 5000 && s.f.get(next, k) == 0; n++) out += result(s, 0) + "\n";
    return out + result(s, s.f.get(next, k));
  };
}

// Step first/last then next/previous to the end.
Op stepwalk(int first, int next) {
  return [=](Side& s) {
    std::string out = result(s, s.f.step(first), false) + "\n";
    int st = 0;
    for (int n = 0; n < 5000 && (st = s.f.step(next)) == 0; n++) out += result(s, 0, false) + "\n";
    return out + result(s, st, false);
  };
}

// A keyed get with a value, then next and previous from where it left off.
Op probe(int code, int k, const std::string& value) {
  return [=](Side& s) {
    std::string out = result(s, s.f.get(code, k, value));
    out += " | " + positionindex(s);
    out += " | " + result(s, s.f.get(opgetnext, k));
    return out + " | " + result(s, s.f.get(opgetprev, k));
  };
}

// Get Direct on the record at index i of the positions, then next on key k.
Op direct(size_t i, int k) {
  return [=](Side& s) {
    std::string out = result(s, s.f.direct(s.raws.at(i), k)) + " | " + positionindex(s);
    out += " | " + result(s, s.f.get(opgetnext, k));
    return out + " | " + result(s, s.f.step(opstepnext), false);
  };
}

// The value of key k in a record.
std::string keyvalue(const Plan& p, int k, const std::string& rec) {
  std::string v;
  for (const legacygen::Seg& g : p.keys[static_cast<size_t>(k)].segs) v += rec.substr(g.offset, g.len);
  return v;
}

// Values to look up on key k: every few records' values and their neighbours.
std::vector<std::string> probevalues(const Plan& p, int k) {
  std::vector<std::string> out;
  std::vector<size_t> live = lhtest::liverecords(p);
  size_t every = std::max<size_t>(1, live.size() / 25);
  for (size_t j = 0; j < live.size(); j += every) {
    std::string v = keyvalue(p, k, p.records[live[j]]);
    out.push_back(v);
    std::string up = v, down = v;
    up.back() = static_cast<char>(up.back() + 1);
    down.back() = static_cast<char>(down.back() - 1);
    out.push_back(up), out.push_back(down);
  }
  size_t len = keyvalue(p, k, p.records[0]).size();
  out.push_back(std::string(len, '\0'));
  out.push_back(std::string(len, '\xFF'));
  out.push_back(std::string(len, 'o'));
  return out;
}

// The table of operations for a plan's layout.
std::vector<Op> optable(const Plan& p, size_t nrecs) {
  std::vector<Op> ops = {stepwalk(opstepfirst, opstepnext), stepwalk(opsteplast, opstepprev)};
  int nkeys = static_cast<int>(p.keys.size());
  const int codes[] = {opgetequal, opgetgreater, opgetge, opgetless, opgetle};
  for (int k = 0; k < nkeys; k++) {
    ops.push_back(walk(opgetfirst, opgetnext, k));
    ops.push_back(walk(opgetlast, opgetprev, k));
    ops.push_back(walk(opgetfirst + keyonlybias, opgetnext + keyonlybias, k));
    ops.push_back(walk(opgetlast + keyonlybias, opgetprev + keyonlybias, k));
    for (const std::string& v : probevalues(p, k))
      for (int c : codes) ops.push_back(probe(c, k, v)), ops.push_back(probe(c + keyonlybias, k, v));
    for (size_t i = 0; i < nrecs; i += std::max<size_t>(1, nrecs / 10)) ops.push_back(direct(i, k));
    // Currency errors: next after a step, on another key path, a bad key number.
    ops.push_back([=](Side& s) { s.f.step(opstepfirst); return result(s, s.f.get(opgetnext, k)); });
    ops.push_back([=](Side& s) {
      s.f.get(opgetfirst, k);
      return result(s, s.f.get(opgetnext, (k + 1) % nkeys));
    });
    ops.push_back([=](Side& s) { return result(s, s.f.get(opgetfirst, nkeys)); });
  }
  // A data buffer of only the fixed length (short for records with a tail).
  ops.push_back([](Side& s) {
    int keep = s.f.bufsize;
    s.f.bufsize = s.f.reclen;
    std::string out = result(s, s.f.step(opstepfirst), false) + " | " + result(s, s.f.step(opstepnext), false);
    s.f.bufsize = keep;
    return out;
  });
  return ops;
}

// Opens a side and collects its positions in step order.
void openside(Side& s, const std::string& path) {
  ASSERT_EQ(s.f.open(path, modereadonly), 0) << path;
  s.f.bufsize = 1024;
  for (int st = s.f.step(opstepfirst); st == 0; st = s.f.step(opstepnext)) {
    uint32_t raw = 0;
    ASSERT_EQ(s.f.position(&raw), 0);
    s.raws.push_back(raw);
  }
}

// Runs the table on both files of a plan and compares result for result.
void compare(const Plan& plan) {
  testcommon::TempDir dir;
  lhtest::Pair pair = lhtest::makepair(dir, "ops", plan);
  Side legacyside, ourside;
  openside(legacyside, pair.legacypath);
  openside(ourside, pair.ourpath);
  std::vector<size_t> live = lhtest::liverecords(plan);
  ASSERT_EQ(legacyside.raws.size(), live.size());
  ASSERT_EQ(ourside.raws.size(), live.size());
  // The legacy positions are those the writer gave the records.
  for (size_t j = 0; j < live.size(); j++) {
    uint8_t b[4];
    std::memcpy(b, &legacyside.raws[j], 4);
    EXPECT_EQ(lhtest::decodeposition(b), pair.out.pos[live[j]]) << "record " << live[j];
  }
  std::vector<Op> ops = optable(plan, live.size());
  int differ = 0;
  for (size_t i = 0; i < ops.size() && differ < 5; i++) {
    std::string want = ops[i](ourside), got = ops[i](legacyside);
    if (want != got) differ++;
    EXPECT_EQ(got, want) << "operation " << i << " of " << ops.size();
  }
}

// A sample plan whose records lie in insertion order (deleted ones left out).
Plan inorder(int form, uint16_t ps, bool variable, size_t n) {
  Plan s = legacytest::sampleplan(form, ps, variable, n);
  s.slotorder.clear();
  return s;
}

struct Case {
  const char* name;
  std::function<Plan()> make;
};

const Case cases[] = {
    {"pre-6 fixed, 512", [] { return inorder(5, 512, false, 40); }},
    {"pre-6 variable, level 5, 1024", [] { Plan s = inorder(5, 1024, true, 60); s.level = 5; return s; }},
    {"pre-6 case-insensitive city", [] { Plan s = inorder(5, 512, false, 30); s.keys = legacytest::samplekeys(false, true); return s; }},
    {"pre-6 ACS city", [] {
       Plan s = inorder(5, 512, true, 30);
       s.keys = legacytest::samplekeys(true, false), s.acs = true, s.acstable = legacygen::uppertable();
       return s;
     }},
    {"6.0 fixed, second copies current", [] { Plan s = inorder(6, 1024, false, 50); s.second = true; return s; }},
    {"6.0 variable, shadow pages", [] { Plan s = inorder(6, 512, true, 50); s.shadow = true; return s; }},
    {"6.1 variable, 4096", [] { Plan s = inorder(6, 4096, true, 200); s.version = 0x0610; return s; }},
    {"6.1 ACS city", [] {
       Plan s = inorder(6, 2048, true, 40);
       s.version = 0x0610, s.keys = legacytest::samplekeys(true, false), s.acs = true;
       s.acstable = legacygen::uppertable();
       return s;
     }},
    {"pre-6 without keys", [] { Plan s = inorder(5, 512, true, 20); s.keys.clear(); return s; }},
    {"6.0 many pages over two page-table groups", [] { Plan s = inorder(6, 512, true, 900); s.fragmax = 30; return s; }},
};

TEST(LegacyOps, SameResultsAsOwnForm) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    compare(c.make());
  }
}

}  // namespace
