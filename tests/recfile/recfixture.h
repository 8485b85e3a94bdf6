#pragma once
// A record file served by the stand-in engine: 40-byte records whose key 0
// is a 26-byte zero-filled name at their start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recfile/recfile.h"
#include "support/fatal.h"
#include "tests/common/tempdir.h"
#include "tests/recfile/fakeengine.h"

constexpr uint16_t fixreclen = 40, fixkeylen = 26;

// A record: the name zero-filled to 26 bytes, then tail, up to size bytes.
inline std::string fixrecord(const std::string& name, const std::string& tail, size_t size = fixreclen) {
  std::string r = name;
  r.resize(fixkeylen, '\0');
  r += tail;
  r.resize(size, '.');
  return r;
}

// A key value: the name zero-filled to the key's 26 bytes.
inline std::vector<char> fixkey(const std::string& name) {
  std::vector<char> k(fixkeylen, 0);
  std::copy(name.begin(), name.end(), k.begin());
  return k;
}

class RecFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::install();
    fake::Engine& e = fake::engine();
    e.nkeys = 1;
    e.segments = {{fixkeylen, false}};
    e.keylen = fixkeylen;
    std::fill(rfstack, rfstack + rfdepth, nullptr);
    f = rfopen("qorpnqs2.dat", fixreclen, nullptr);
    e.calls.clear();
  }
  void TearDown() override {
    rfclose(f);
    std::fill(rfstack, rfstack + rfdepth, nullptr);
    rfcur = nullptr;
    fake::uninstall();
  }
  // The records the engine serves, in key order.
  void records(std::vector<std::string> r) { fake::engine().records = std::move(r); }
  const fake::Call& last() { return fake::engine().calls.back(); }

  RecFile* f = nullptr;
  testcommon::TempDir dir;
};
