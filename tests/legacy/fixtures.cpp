// Sample layouts and the round-trip check of the legacy reader tests.
#include "tests/legacy/fixtures.h"

#include <algorithm>
#include <cstring>

#include "tests/common/tempdir.h"

namespace legacytest {

// One sample record: id, group, city, score, then the tail.
std::string samplerecord(uint32_t id, const std::string& group, const std::string& city, int16_t score,
                         size_t tail) {
  std::string r(16, '\0');
  for (int i = 0; i < 4; i++) r[static_cast<size_t>(i)] = static_cast<char>(id >> (8 * i));
  r.replace(4, std::min<size_t>(6, group.size()), group.substr(0, 6));
  r.replace(10, std::min<size_t>(4, city.size()), city.substr(0, 4));
  r[14] = static_cast<char>(score & 0xFF), r[15] = static_cast<char>((score >> 8) & 0xFF);
  for (size_t i = 0; i < tail; i++) r.push_back(static_cast<char>('a' + (id + i) % 26));
  return r;
}

// The three sample keys (unique id, segmented group+score, nullable city).
std::vector<legacygen::Key> samplekeys(bool acs, bool nocase) {
  legacygen::Key id{{{0, 4, 0x0100, 14, 0}}};
  legacygen::Key grp{{{4, 6, 0x0001 | 0x0002 | 0x0100, 0, 0}, {14, 2, 0x0001 | 0x0002 | 0x0100 | 0x0040, 1, 0}}};
  uint16_t cf = 0x0001 | 0x0008 | 0x0100 | (acs ? 0x0020 : 0) | (nocase ? 0x0400 : 0);
  legacygen::Key city{{{10, 4, cf, 0, ' '}}};
  return {id, grp, city};
}

// A sample file plan with n records.
legacygen::Plan sampleplan(int form, uint16_t ps, bool variable, size_t n) {
  legacygen::Plan s;
  s.form = form;
  s.ps = ps;
  s.reclen = 16;
  s.variable = variable;
  s.keys = samplekeys(false, false);
  static const char* groups[] = {"alpha", "beta", "gamma"};
  static const char* cities[] = {"Oslo", "Rome", "    ", "oslo"};
  for (size_t i = 0; i < n; i++)
    s.records.push_back(samplerecord(static_cast<uint32_t>(1000 + i), groups[i % 3], cities[i % 4],
                                     static_cast<int16_t>(i % 2), variable ? (i * 7) % 90 : 0));
  for (size_t i = 1; i < n; i += 4) s.deleted.push_back(i);
  // Slots in reverse, so that insertion order (the chains) runs against position order.
  for (size_t i = 0; i < n; i++) s.slotorder.push_back(n - 1 - i);
  return s;
}

// Reads the bytes back through a temporary file.
int readbytes(const std::string& bytes, legacy::File& f, std::string& why) {
  testcommon::TempDir dir;
  std::string path = dir.write("FILE.DAT", bytes);
  return legacy::read(path.c_str(), f, why);
}

// Compares the read file with the generator's records, positions and ranks.
void expectsame(const legacygen::Plan& s, const legacygen::Output& o, const legacy::File& f) {
  std::vector<size_t> live;
  for (size_t i = 0; i < s.records.size(); i++)
    if (std::find(s.deleted.begin(), s.deleted.end(), i) == s.deleted.end()) live.push_back(i);
  std::sort(live.begin(), live.end(), [&](size_t a, size_t b) { return o.pos[a] < o.pos[b]; });
  ASSERT_EQ(f.records.size(), live.size());
  EXPECT_EQ(f.nrecords, live.size());
  for (size_t r = 0; r < live.size(); r++) {
    const std::string& want = s.records[live[r]];
    EXPECT_EQ(f.records[r].pos, o.pos[live[r]]) << "record " << live[r];
    ASSERT_EQ(f.records[r].len, want.size()) << "record " << live[r];
    EXPECT_EQ(std::memcmp(legacy::recdata(f, r), want.data(), want.size()), 0) << "record " << live[r];
    for (size_t k = 0; k < s.keys.size(); k++)
      EXPECT_EQ(legacy::rank(f, r, static_cast<int>(k)), o.rank[live[r]][k]) << "record " << live[r] << " key " << k;
  }
}

}  // namespace legacytest
