// Random Create buffers and random key values never crash the engine: a
// layout is either refused with a status and leaves no file, or created and
// then reported back by Stat as it was given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;

namespace {

// A Create buffer with plausible sizes and random flags, types and positions.
std::string randomlayout(std::mt19937& gen) {
  auto pick = [&](int lo, int hi) { return static_cast<int>(gen() % unsigned(hi - lo + 1)) + lo; };
  int reclen = pick(1, 120);
  int page = pick(0, 9) * 512;
  std::vector<rmtest::KeyDesc> keys(static_cast<size_t>(pick(0, 4)));
  for (rmtest::KeyDesc& k : keys) {
    k.resize(static_cast<size_t>(pick(1, 3)));
    for (rmtest::Seg& s : k) {
      s.pos = pick(0, reclen + 2);
      s.len = pick(0, 9);
      s.flags = static_cast<uint16_t>(gen() & 0x0F6B);  // no ACS, no segment bit
      s.type = pick(-1, 16);
      s.nullval = pick(0, 255);
    }
  }
  return rmtest::createbuffer(reclen, page, keys);
}

TEST(Robustness, RandomLayoutsAreRefusedOrKeptExactly) {
  std::mt19937 gen(20261222);
  testcommon::TempDir dir;
  std::string path = dir.file("r.dat");
  int made = 0;
  for (int i = 0; i < 400; i++) {
    std::string create = randomlayout(gen);
    RmFile f;
    int st = f.make(path, create);
    if (st != 0) {
      ASSERT_NE(access(path.c_str(), F_OK), 0) << i;
      continue;
    }
    made++;
    std::string got;
    ASSERT_EQ(f.stat(got), 0);
    ASSERT_EQ(got.size(), create.size()) << i;
    for (size_t at = 16; at < create.size(); at += 16) {
      EXPECT_EQ(got.substr(at, 6), create.substr(at, 6)) << i;
      EXPECT_EQ(got.substr(at + 10, 6), create.substr(at + 10, 6)) << i;
    }
    // Random records and key values: every call answers with a status.
    ASSERT_EQ(recmgr::call(opbegin, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    for (int r = 0; r < 20; r++) {
      std::string rec(static_cast<size_t>(f.reclen), '\0');
      for (char& c : rec) c = static_cast<char>(gen() % 4);
      int ist = f.insert(rec, static_cast<int>(gen() % 3));
      EXPECT_TRUE(ist == 0 || ist == 5 || ist == 6) << ist;
      std::string key(255, '\0');
      for (char& c : key) c = static_cast<char>(gen() % 4);
      int gst = f.get(opgetequal + static_cast<int>(gen() % 9), static_cast<int>(gen() % 3), key);
      bool dataonly = create[4] == 0;  // no keys: a keyed Get is not allowed (41)
      EXPECT_TRUE(gst == 0 || gst == 4 || gst == 6 || gst == 7 || gst == 8 || gst == 9 ||
                  (dataonly && gst == 41))
          << gst;
    }
    ASSERT_EQ(recmgr::call(opend, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    ASSERT_EQ(f.close(), 0);
    unlink(path.c_str());
  }
  EXPECT_GT(made, 20);  // the generator does reach layouts that are kept
}

}  // namespace

namespace {

// Keys of 254 and 255 bytes, whole or in two segments: every Get checks the
// found record against its key value in full, and the values differ only in
// their last bytes.
TEST(Robustness, LongestKeysAreServedInFull) {
  struct Case {
    const char* what;
    std::vector<rmtest::KeyDesc> keys;
    int keylen;
  };
  const Case cases[] = {
      {"one segment of 255", {{{1, 255, kfdup, ktstring}}}, 255},
      {"one segment of 254", {{{1, 254, 0, ktstring}}}, 254},
      {"200 and 55", {{{1, 200, 0, ktstring}, {201, 55, kfdesc, ktstring}}}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testcommon::TempDir dir;
    RmFile f;
    ASSERT_EQ(f.make(dir.file("long.dat"), rmtest::createbuffer(260, 1024, c.keys)), 0);
    std::vector<std::string> values;
    for (char last : {'m', 'c', 'x', 'a'}) {
      std::string v(static_cast<size_t>(c.keylen), 'k');
      v[v.size() - 1] = last;
      v[v.size() - 2] = static_cast<char>(last + 1);
      values.push_back(v);
      std::string rec = v + std::string(static_cast<size_t>(260 - c.keylen), '\0');
      rec[259] = last;
      ASSERT_EQ(f.insert(rec), 0);
    }
    for (const std::string& v : values) {
      ASSERT_EQ(f.get(opgetequal, 0, v), 0);
      EXPECT_EQ(f.rec[259], v.back());
      EXPECT_EQ(f.key.substr(0, v.size()), v);
      ASSERT_EQ(f.get(opgetequal + keyonlybias, 0, v), 0);
    }
    std::string other(static_cast<size_t>(c.keylen), 'k');
    EXPECT_EQ(f.get(opgetequal, 0, other), stnotfound);
    std::string order = rmtest::walk(f, 0, opgetfirst, opgetnext, 259);
    EXPECT_EQ(order, c.keys[0].size() == 2 ? "xmca" : "acmx");
  }
}

}  // namespace
