// The stored form is pinned: record files made by an earlier build (checked
// in under tests/recmgr/storedformat/, see the README there) open, give every
// record by every key, are left byte for byte as they were by reading, and
// the same layout and records written by this build store the same rows (the
// same key images). And a table of the image bytes of each key type.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "recmgr/collate.h"
#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"
#include "tests/recmgr/typeorder.h"

using namespace recmgr;
using rmtest::RmFile;
using rmtest::Seg;

namespace {

const std::string stored = RODAZIR_SOURCE_DIR "/tests/recmgr/storedformat";

// One stored file: its layout and its records, in insertion order.
struct StoredFile {
  std::string name;
  std::string createbuf;
  std::vector<std::string> records;
};

// The type files: every type of the order table at its lengths, one key per
// entry over a field of its own (duplicates allowed), ascending in one file,
// descending in the other; record i holds value i of each entry's shuffled
// values (cycled), then a tag byte.
StoredFile typesfile(bool descending) {
  const auto& table = rmtest::typeorders();
  std::vector<rmtest::KeyDesc> keys;
  int pos = 1;
  size_t most = 0;
  for (const rmtest::TypeOrder& t : table) {
    keys.push_back({Seg{pos, t.len, static_cast<uint16_t>(kfdup | (descending ? kfdesc : 0)), t.type}});
    pos += t.len;
    most = std::max(most, rmtest::shuffled(t).size());
  }
  int reclen = pos;  // the tag after the last field
  StoredFile f{descending ? "types_desc.dat" : "types.dat", rmtest::createbuffer(reclen, 1024, keys), {}};
  for (size_t i = 0; i < most; i++) {
    std::string rec;
    for (const rmtest::TypeOrder& t : table) {
      std::vector<std::string> v = rmtest::shuffled(t);
      rec += v[i % v.size()];
    }
    rec += static_cast<char>('A' + i % 26);
    f.records.push_back(rec);
  }
  return f;
}

uint8_t upper(uint8_t b) { return static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b); }

// The flags file: unique, case-insensitive, through a collating sequence,
// null values (all and any), a segmented key of mixed types and directions,
// a modifiable zero-terminated text with bytes after its end.
StoredFile flagsfile() {
  std::vector<rmtest::KeyDesc> keys = {
      {Seg{1, 8, 0, ktstring}},
      {Seg{9, 6, kfdup | kfnocase, ktstring}},
      {Seg{9, 6, kfdup | kfacs, ktstring, 0, 0}},
      {Seg{15, 4, kfdup | kfnullall, ktstring, ' '}},
      {Seg{15, 2, kfdup | kfnullany, ktstring, ' '}, Seg{19, 2, kfnullany | kfdesc, ktinteger, 0}},
      {Seg{21, 8, kfdup | kfmod, ktzstring}},
  };
  StoredFile f{"flags.dat", rmtest::createbuffer(30, 512, keys, 0, rmtest::acsblock("UPPER", upper)), {}};
  const char* texts[] = {"alpha", "Alpha", "ALPHA", "beta", "[zeta", "gamma", "Gamma", "delta"};
  const char* cities[] = {"Rome", "    ", "Oslo", "  ab", "Rome", "Kyiv", "    ", "Oslo"};
  for (int i = 0; i < 8; i++) {
    std::string r(30, '\0');
    std::string id = "id" + std::to_string(7 - i);
    r.replace(0, id.size(), id);
    r.replace(8, std::string(texts[i]).size(), texts[i]);
    r.replace(14, 4, cities[i]);
    r.replace(18, 2, rmtest::le(i % 3 == 0 ? 0 : 100 - i * 7, 2));
    std::string z = std::string(texts[7 - i]).substr(0, 5);
    r.replace(20, z.size(), z);
    if (i % 2) r[20 + z.size() + 1] = 'q';  // a byte after the terminator
    r[29] = static_cast<char>('a' + i);
    f.records.push_back(r);
  }
  return f;
}

std::vector<StoredFile> storedfiles() { return {typesfile(false), typesfile(true), flagsfile()}; }

// Writes the file of the description at path with this build.
void writefile(const StoredFile& s, const std::string& path) {
  RmFile f;
  ASSERT_EQ(f.make(path, s.createbuf), 0) << s.name;
  for (const std::string& r : s.records) ASSERT_EQ(f.insert(r), 0) << s.name;
  ASSERT_EQ(f.close(), 0);
}

// Every row of the tables that hold the layout, the records and the key
// entries, in a fixed order, as text.
std::string rows(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::string out;
  for (const char* q : {"SELECT * FROM rmfile", "SELECT * FROM rmseg ORDER BY k, s",
                        "SELECT * FROM rmacs ORDER BY n", "SELECT * FROM rmkey ORDER BY k",
                        "SELECT id, hex(data) FROM rmrec ORDER BY id",
                        "SELECT k, hex(sk), seq, id FROM rmidx ORDER BY k, sk, seq"}) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, q, -1, &st, nullptr), SQLITE_OK) << q;
    out += std::string(q) + "\n";
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); c++) {
        const unsigned char* t = sqlite3_column_text(st, c);
        out += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      out += "\n";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// The key value of key k in a record, from the layout of the Create buffer.
std::string keyvalue(const std::string& createbuf, int k, const std::string& rec) {
  int nkeys = static_cast<uint8_t>(createbuf[4]) | static_cast<uint8_t>(createbuf[5]) << 8;
  std::string v;
  int key = 0;
  for (size_t p = 16; key < nkeys && p + 16 <= createbuf.size(); p += 16) {
    auto g = [&](size_t o) { return static_cast<uint8_t>(createbuf[p + o]) | static_cast<uint8_t>(createbuf[p + o + 1]) << 8; };
    if (key == k) v += rec.substr(static_cast<size_t>(g(0) - 1), static_cast<size_t>(g(2)));
    if (!(g(4) & kfseg)) key++;
  }
  return v;
}

TEST(StoredFormat, FilesOfAnEarlierBuildOpenServeEveryKeyAndStayAsTheyWere) {
  for (const StoredFile& s : storedfiles()) {
    SCOPED_TRACE(s.name);
    testcommon::TempDir dir;
    std::string original = testcommon::readfile(stored + "/" + s.name);
    ASSERT_FALSE(original.empty()) << "missing " << stored << "/" << s.name;
    std::string path = dir.write(s.name, original);
    {
      RmFile f;
      ASSERT_EQ(f.open(path), 0);
      int nkeys = static_cast<uint8_t>(s.createbuf[4]);
      std::string st;
      ASSERT_EQ(f.stat(st, 4000), 0);
      EXPECT_EQ(static_cast<uint8_t>(st[6]) | static_cast<uint8_t>(st[7]) << 8, static_cast<int>(s.records.size()));
      // Every record by every key that holds it: Get Equal on its value
      // meets a record with that value, and walking on from there reaches
      // the record itself.
      for (int k = 0; k < nkeys; k++) {
        size_t walked = 0;
        for (int e = f.get(opgetfirst, k); e == 0; e = f.get(opgetnext, k)) walked++;
        for (const std::string& r : s.records) {
          std::string v = keyvalue(s.createbuf, k, r);
          int e = f.get(opgetequal, k, v);
          if (e == stnotfound) continue;  // a null value: not in this key
          ASSERT_EQ(e, 0) << "key " << k;
          bool met = false;
          for (; e == 0 && !met; e = f.get(opgetnext, k)) {
            met = f.rec.substr(0, r.size()) == r;
            if (met) break;
          }
          EXPECT_TRUE(met) << "key " << k << " record tag " << r.back();
        }
        if (s.name != "flags.dat") {
          EXPECT_EQ(walked, s.records.size()) << "key " << k;
        }
      }
      ASSERT_EQ(f.close(), 0);
    }
    EXPECT_TRUE(testcommon::readfile(path) == original) << "reading changed the file";
    // This build writes the same rows for the same layout and records.
    std::string fresh = dir.file("fresh.dat");
    writefile(s, fresh);
    EXPECT_EQ(rows(fresh), rows(path));
  }
}

// Makes the checked-in files again, into the folder RODAZIR_STOREDFORMAT_OUT:
// only ever for a new set beside the old ones, never to make a test pass.
TEST(StoredFormat, DISABLED_Make) {
  const char* out = std::getenv("RODAZIR_STOREDFORMAT_OUT");
  ASSERT_NE(out, nullptr);
  for (const StoredFile& s : storedfiles()) writefile(s, std::string(out) + "/" + s.name);
}

// The image bytes of each key type as they are stored (hex): of the lowest
// and the highest value of every entry of the order table, ascending and
// descending. What every stored file's index holds and must keep holding.
const char* const images[] = {
#include "storedformat_images.inc"
};

std::string hex(const std::string& s) {
  std::string h;
  char b[3];
  for (unsigned char c : s) std::snprintf(b, sizeof b, "%02X", c), h += b;
  return h;
}

TEST(StoredFormat, ImageBytesOfEachKeyType) {
  size_t n = 0;
  const bool print = std::getenv("RODAZIR_PRINT_IMAGES") != nullptr;
  for (const rmtest::TypeOrder& t : rmtest::typeorders()) {
    for (uint16_t dir : {uint16_t(0), kfdesc}) {
      for (const std::string& value : {t.groups.front().front(), t.groups.back().back()}) {
        Key key;
        Segment g;
        g.len = static_cast<uint16_t>(t.len);
        g.flags = static_cast<uint16_t>(kfext | dir);
        g.type = static_cast<uint8_t>(t.type);
        key.segs.push_back(g);
        key.len = g.len;
        std::string img;
        keyimage(key, reinterpret_cast<const uint8_t*>(value.data()), {}, img);
        std::string what = std::string(t.what) + (dir ? " descending " : " ") + hex(value);
        if (print) std::printf("    \"%s\",  // %s\n", hex(img).c_str(), what.c_str());
        if (n < std::size(images)) {
          EXPECT_EQ(hex(img), images[n]) << what;
        }
        n++;
      }
    }
  }
  // A zero-terminated text keeps nothing of the bytes after its end, and a
  // case-insensitive text folds its letters.
  struct Extra {
    int type, len;
    uint16_t flags;
    std::string value;
  };
  const Extra extras[] = {{ktzstring, 8, 0, std::string("ab\0q\1\2\3\4", 8)},
                          {ktzstring, 8, 0, std::string("ab\0\0\0\0\0\0", 8)},
                          {ktzstring, 4, 0, std::string("abcd", 4)},
                          {ktstring, 6, kfnocase, "MiXed!"},
                          {ktlstring, 6, 0, std::string("\3abcXY", 6)}};
  for (const Extra& e : extras) {
    Key key;
    Segment g;
    g.len = static_cast<uint16_t>(e.len);
    g.flags = static_cast<uint16_t>(kfext | e.flags);
    g.type = static_cast<uint8_t>(e.type);
    key.segs.push_back(g);
    key.len = g.len;
    std::string img;
    keyimage(key, reinterpret_cast<const uint8_t*>(e.value.data()), {}, img);
    std::string what = "type " + std::to_string(e.type) + " flags " + std::to_string(e.flags) + " " + hex(e.value);
    if (print) std::printf("    \"%s\",  // %s\n", hex(img).c_str(), what.c_str());
    if (n < std::size(images)) {
      EXPECT_EQ(hex(img), images[n]) << what;
    }
    n++;
  }
  EXPECT_EQ(n, std::size(images));
}

}  // namespace
