// rfutil on legacy files: stat shows the layout and the format, save, clone
// and copy read them (clone then copy converts into the engine's own form),
// and files that cannot be served fail with the reason.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "tests/legacy/fixtures.h"
#include "tests/recmgr_legacy/lhfixture.h"

namespace {

using legacygen::Plan;

// rfutil with args in dir.
testcommon::ProcessResult rfutil(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv = {RODAZIR_BIN_DIR "/rfutil"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testcommon::runprocess(argv, dir);
}

// The lines of text without those starting with one of the prefixes.
std::string without(const std::string& text, const std::vector<std::string>& prefixes) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    bool drop = false;
    for (const std::string& p : prefixes) drop = drop || line.rfind(p, 0) == 0;
    if (!drop) out += line + "\n";
  }
  return out;
}

struct Form {
  const char* name;
  int form;
  uint16_t version;
  const char* versionline;
  const char* formatline;
};

const Form forms[] = {
    {"pre-6", 5, 0, "File Version = pre-6 (format level 4)\n", "File Format = legacy pre-6, read only\n"},
    {"6.0", 6, 0x0600, "File Version = 6.00\n", "File Format = legacy 6.x, read only\n"},
    {"6.1", 6, 0x0610, "File Version = 6.10\n", "File Format = legacy 6.x, read only\n"},
};

// The sample plan of a form: variable records, deleted ones, three keys.
Plan planof(const Form& f, bool inorder) {
  Plan s = legacytest::sampleplan(f.form, 1024, true, 30);
  s.version = f.version;
  if (inorder) s.slotorder.clear();
  return s;
}

TEST(LegacyRfutil, StatShowsTheLayoutAndTheFormat) {
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    testcommon::TempDir dir;
    lhtest::Pair p = lhtest::makepair(dir, "STAT", planof(f, false));
    auto legacy = rfutil({"stat", "STAT.dat"}, dir.path());
    ASSERT_EQ(legacy.status, 0) << legacy.err;
    EXPECT_NE(legacy.out.find(std::string("File Statistics for STAT.dat\n") + f.versionline + f.formatline),
              std::string::npos)
        << legacy.out;
    EXPECT_NE(legacy.out.find("Total Records = 22\n"), std::string::npos) << legacy.out;
    EXPECT_NE(legacy.out.find("Variable Records = Yes\n"), std::string::npos) << legacy.out;
    // Everything else reads as for the same layout and records in our own form.
    auto own = rfutil({"stat", "STAT.rz"}, dir.path());
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.out.find("File Format"), std::string::npos);
    std::vector<std::string> names = {"File Statistics", "File Version", "File Format"};
    EXPECT_EQ(without(legacy.out, names), without(own.out, names));
  }
}

TEST(LegacyRfutil, CloneThenCopyConvertsIntoTheOwnForm) {
  for (const Form& f : forms) {
    for (bool inorder : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (inorder ? ", slots in insertion order" : ", slots reversed"));
      testcommon::TempDir dir;
      lhtest::Pair p = lhtest::makepair(dir, "OLD", planof(f, inorder));
      auto r = rfutil({"clone", "NEW.DAT", "OLD.dat"}, dir.path());
      ASSERT_EQ(r.status, 0) << r.err;
      r = rfutil({"copy", "OLD.dat", "NEW.DAT"}, dir.path());
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "22 records copied from OLD.dat to NEW.DAT\n");
      auto st = rfutil({"stat", "NEW.DAT"}, dir.path());
      EXPECT_EQ(st.out.find("File Format"), std::string::npos) << st.out;
      EXPECT_NE(st.out.find("Total Records = 22\n"), std::string::npos) << st.out;
      // Key 0 is unique; the duplicate keys keep the file's chain order only
      // where it is the physical order (copy inserts in Step order).
      std::vector<std::string> keys = {"0"};
      if (inorder) keys = {"0", "1", "2"};
      for (const std::string& k : keys) {
        SCOPED_TRACE("key " + k);
        ASSERT_EQ(rfutil({"save", "OLD.dat", "old.seq", "N", k}, dir.path()).status, 0);
        ASSERT_EQ(rfutil({"save", "NEW.DAT", "new.seq", "N", k}, dir.path()).status, 0);
        std::string old = dir.read("old.seq");
        EXPECT_GT(old.size(), 22u * 16);
        EXPECT_EQ(dir.read("new.seq"), old);
      }
      EXPECT_EQ(dir.read("OLD.dat"), p.out.bytes);
    }
  }
}

TEST(LegacyRfutil, FilesThatCannotBeServedFailWithTheReason) {
  Plan s = legacytest::sampleplan(6, 512, true, 20);
  legacygen::Output o = legacygen::build(s);
  auto flagged = [&](uint16_t flag) {
    std::string b = o.bytes;
    b[o.fcrat + 0x106] = static_cast<char>(b[o.fcrat + 0x106] | (flag & 0xFF));
    b[o.fcrat + 0x107] = static_cast<char>(b[o.fcrat + 0x107] | (flag >> 8));
    return b;
  };
  std::string miscounted = o.bytes;
  miscounted[o.fcrat + 0x1C] = static_cast<char>(miscounted[o.fcrat + 0x1C] + 1);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
    const char* reason;
  } cases[] = {
      {"compressed", flagged(0x0008), "cannot open: not a record file (status 30): ", "compressed"},
      {"variable-tail tables", flagged(0x0800), "cannot open: not a record file (status 30): ", "variable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testcommon::TempDir dir;
    dir.write("BAD.DAT", c.bytes);
    for (std::vector<std::string> args : {std::vector<std::string>{"stat", "BAD.DAT"},
                                          {"save", "BAD.DAT", "out.seq"},
                                          {"clone", "NEW.DAT", "BAD.DAT"}}) {
      auto r = rfutil(args, dir.path());
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_NE(r.err.find(std::string("BAD.DAT: ") + c.message), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.read("BAD.DAT"), c.bytes);
    EXPECT_EQ(dir.read("NEW.DAT"), "");
    EXPECT_EQ(dir.read("out.seq"), "");
  }
  // A wrong record count opens (only the header is read) and shows in the
  // first pass over the records: stat's for its counts, save's for its key
  // order; clone needs the layout only.
  testcommon::TempDir dir;
  dir.write("BAD.DAT", miscounted);
  auto t = rfutil({"stat", "BAD.DAT"}, dir.path());
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("BAD.DAT: cannot read its layout: I/O error (status 2)"), std::string::npos) << t.err;
  auto v = rfutil({"save", "BAD.DAT", "out.seq"}, dir.path());
  EXPECT_EQ(v.status, 1);
  EXPECT_NE(v.err.find("BAD.DAT: cannot read record 1: I/O error (status 2)"), std::string::npos) << v.err;
  EXPECT_EQ(dir.read("out.seq"), "");
  EXPECT_EQ(rfutil({"clone", "NEW.DAT", "BAD.DAT"}, dir.path()).status, 0);
  EXPECT_EQ(dir.read("BAD.DAT"), miscounted);
}

TEST(LegacyRfutil, LoadIntoALegacyFileIsRefused) {
  testcommon::TempDir dir;
  legacygen::Output o = legacygen::build(legacytest::sampleplan(5, 512, false, 8));
  dir.write("L.DAT", o.bytes);
  dir.write("in.seq", "16," + legacytest::samplerecord(777, "zeta", "Oslo", 1, 0) + "\r\n\x1A");
  auto r = rfutil({"load", "in.seq", "L.DAT"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("access denied (status 46)"), std::string::npos) << r.err;
  EXPECT_EQ(dir.read("L.DAT"), o.bytes);
}

}  // namespace

namespace {

// describe of a legacy file gives a description that create reads into the
// layout clone copies exactly: the two new files stat alike.
TEST(LegacyRfutil, DescribeGivesTheLayoutCloneKeeps) {
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    testcommon::TempDir dir;
    lhtest::makepair(dir, "DESC", planof(f, false));
    auto d = rfutil({"describe", "DESC.dat", "desc.des"}, dir.path());
    ASSERT_EQ(d.status, 0) << d.err;
    auto c = rfutil({"create", "described.dat", "desc.des"}, dir.path());
    ASSERT_EQ(c.status, 0) << c.err << testcommon::readfile(dir.path() + "/desc.des");
    ASSERT_EQ(rfutil({"clone", "cloned.dat", "DESC.dat"}, dir.path()).status, 0);
    auto a = rfutil({"stat", "described.dat"}, dir.path());
    auto b = rfutil({"stat", "cloned.dat"}, dir.path());
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(without(a.out, {"File Statistics"}), without(b.out, {"File Statistics"}))
        << testcommon::readfile(dir.path() + "/desc.des");
  }
}

// Only stat counts each key's distinct values (a pass over the records):
// over a board file whose data pages are damaged, describe and clone, which
// need the layout only, succeed and stat meets the damage.
TEST(LegacyRfutil, OnlyStatReadsTheRecordsForItsCounts) {
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    Plan s = planof(f, false);
    legacygen::Output o = legacygen::build(s);
    for (uint32_t page : o.datapages) o.bytes.replace(size_t{page} * s.ps, s.ps, s.ps, '\xFF');
    testcommon::TempDir dir;
    lhtest::writefile(dir.file("BAD.dat"), o.bytes);
    auto d = rfutil({"describe", "BAD.dat", "bad.des"}, dir.path());
    EXPECT_EQ(d.status, 0) << d.err;
    auto c = rfutil({"clone", "cloned.dat", "BAD.dat"}, dir.path());
    EXPECT_EQ(c.status, 0) << c.err;
    auto t = rfutil({"stat", "BAD.dat"}, dir.path());
    EXPECT_EQ(t.status, 1) << t.out;
    EXPECT_NE(t.err.find("BAD.dat"), std::string::npos) << t.err;
  }
}

}  // namespace
