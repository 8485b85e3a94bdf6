// Failures come back as statuses: files that are missing, foreign, garbage or
// cut short; bad position blocks; refused layouts; locks held elsewhere.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "tests/common/tempdir.h"
#include "tests/recmgr/rmfixture.h"

using namespace recmgr;
using rmtest::RmFile;
using rmtest::Seg;

namespace {

// Describes 16-byte records on 512-byte pages with a single string key in the first 8 bytes. Most
// tests below build on this layout, and some of their expected numbers depend on it, such as the
// key buffer that is too short at 4 bytes.
std::string onekey() { return rmtest::createbuffer(16, 512, {{{1, 8, kfdup | kfmod, ktstring}}}); }

std::string randombytes(size_t n, unsigned seed) {
  // The fixed seed gives the same bytes on every run, so a failure with this garbage can be
  // repeated.
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// A record file with enough records to span many pages.
std::string bigfile(testcommon::TempDir& dir, const std::string& name) {
  RmFile f;
  // EXPECT is used here because ASSERT can only stand in a function that returns void, and this
  // one returns the path.
  EXPECT_EQ(f.make(dir.file(name), onekey()), 0);
  // One transaction around all the inserts makes them a single commit instead of 2000.
  EXPECT_EQ(recmgr::call(opbegin, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
  // 7919 shares no factor with 2000, so each number from 0 to 1999 comes up exactly once but out
  // of order: 0, 1919, 1838 and so on. The key entries thus arrive scattered, not ascending.
  for (int i = 0; i < 2000; i++) EXPECT_EQ(f.insert("k" + std::to_string(i * 7919 % 2000)), 0);
  EXPECT_EQ(recmgr::call(opend, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
  return dir.file(name);
}

// A database of some other program.
void foreigndb(const std::string& path) {
  sqlite3* db = nullptr;
  // A failed ASSERT returns from this helper only; the calling test runs on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

// Status 12 is for a path that can't be opened as a file, 30 for content that isn't a record file,
// and 2 for a file that starts like one but is damaged or in an unusable state.
TEST(OpenFailures, EachKindOfBadFileGivesItsStatus) {
  testcommon::TempDir dir;
  dir.write("text.dat", "just some text\r\n");
  dir.write("garbage.dat", randombytes(4096, 1));
  dir.write("empty.dat", "");
  // The explicit length keeps the closing zero byte, which is part of the 16-byte SQLite
  // signature; without it the string would end after 15 characters. With the signature whole, the
  // expected status is 2, not the 30 of plain text.
  dir.write("magiconly.dat", std::string("SQLite format 3\0", 16));
  foreigndb(dir.file("foreign.dat"));
  mkdir(dir.file("adir").c_str(), 0755);
  std::string ours = testcommon::readfile(bigfile(dir, "ours.dat"));
  // 50 bytes keep the signature but end inside SQLite's 100-byte database header.
  dir.write("cut50.dat", ours.substr(0, 50));
  // Cut after whole pages (the header's page count says more), inside a
  // page, and ours with a write-ahead log version in the header.
  size_t pagesize = (size_t(uint8_t(ours[16])) << 8) | uint8_t(ours[17]);
  // The integer divisions round down to half the whole pages: a file of 101 pages is cut to
  // exactly 50, so only the page count can give the cut away.
  dir.write("cutpages.dat", ours.substr(0, ours.size() / pagesize / 2 * pagesize));
  dir.write("cutinpage.dat", ours.substr(0, ours.size() - 10));
  std::string wal = ours;
  // Bytes 18 and 19 of the header are the write and read versions; 2 in both stands for
  // write-ahead logging, 1 for a rollback journal.
  wal[18] = wal[19] = 2;
  dir.write("wal.dat", wal);
  const struct { const char* name; int status; } cases[] = {
      {"missing.dat", 12}, {"text.dat", 30},     {"garbage.dat", 30}, {"empty.dat", 30},
      {"foreign.dat", 30}, {"adir", 12},         {"cut50.dat", 2},    {"magiconly.dat", 2},
      {"nodir/x.dat", 12}, {"cutpages.dat", 2},  {"cutinpage.dat", 2}, {"wal.dat", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RmFile f;
    EXPECT_EQ(f.open(dir.file(c.name)), c.status);
  }
  RmFile f;
  // A name of blanks alone counts as no name, just like an empty one.
  EXPECT_EQ(f.open(""), stbadname);
  EXPECT_EQ(f.open("   "), stbadname);
}

// The cut may be noticed at open or only when a read reaches a lost page. Both are accepted, so
// the walks run only if the open succeeded.
TEST(OpenFailures, AFileCutShortGivesIoErrorsNotCrashes) {
  testcommon::TempDir dir;
  std::string ours = testcommon::readfile(bigfile(dir, "ours.dat"));
  dir.write("half.dat", ours.substr(0, ours.size() / 2));
  RmFile f;
  int st = f.open(dir.file("half.dat"));
  ASSERT_TRUE(st == 0 || st == 2) << st;
  if (st == 2) return;
  // Half the pages are gone: walking the index or the records meets them.
  int keyend = 0, stepend = 0;
  // Only the end status matters here, so the records the walk returns are dropped.
  rmtest::walk(f, 0, opgetfirst, opgetnext, 0, &keyend);
  // The loop stops at the first non-zero status, which is 9 at the normal end of the file.
  for (stepend = f.step(opstepfirst); stepend == 0; stepend = f.step(opstepnext)) {}
  // One of the two walks has to report the loss; the other may still end with 9 if the pages it
  // needs survived.
  EXPECT_TRUE(keyend == 2 || stepend == 2) << keyend << " " << stepend;
  EXPECT_TRUE(keyend == 2 || keyend == 9) << keyend;
  EXPECT_TRUE(stepend == 2 || stepend == 9) << stepend;
}

TEST(HandleFailures, GarbageClosedAndMissingPositionBlocksGiveStatus3) {
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("h.dat"), onekey()), 0);
  ASSERT_EQ(f.insert("a"), 0);
  uint8_t copy[posblocksize];
  // The copy is taken while the file is open, so after the close it is a once valid block that
  // must no longer be accepted.
  std::copy(f.pos, f.pos + posblocksize, copy);
  ASSERT_EQ(f.close(), 0);
  std::string garbage = randombytes(posblocksize, 7);
  uint8_t rec[16];
  uint8_t key[255] = {};
  uint16_t len = 16;
  // The casts give the three elements one type, which a braced list in a range-for needs.
  for (uint8_t* pos : {copy, reinterpret_cast<uint8_t*>(garbage.data()), static_cast<uint8_t*>(nullptr)}) {
    for (int op : {opgetfirst, opstepfirst, opstat, opinsert, opclose, opgetpos, opupdate}) {
      SCOPED_TRACE(op);
      // The length is passed by address and a call may change it, so each one starts from 16
      // again.
      len = 16;
      EXPECT_EQ(recmgr::call(op, pos, rec, &len, key, 255, 0), stnotopen);
    }
  }
  EXPECT_EQ(f.close(), 3);
}

TEST(CallFailures, BadOperationsKeyBuffersAndStatBuffers) {
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("c.dat"), onekey()), 0);
  ASSERT_EQ(f.insert("abc"), 0);
  for (int op : {16, 17, 36, 99, 1500, 504}) EXPECT_EQ(f.raw(op, nullptr, nullptr, nullptr, 0, 0), stbadop);
  uint8_t rec[16];
  uint16_t len = 16;
  uint8_t key[8] = {'a', 'b', 'c'};
  // The key is 8 bytes long but only 4 are declared, so the call is refused although the array
  // itself is big enough.
  EXPECT_EQ(f.raw(opgetequal, rec, &len, key, 4, 0), stkeybuf);
  std::string st;
  // 31 and 32 sit on either side of the size the answer needs for this one-key file.
  EXPECT_EQ(f.stat(st, 31), stdatabuf);
  EXPECT_EQ(f.stat(st, 32), 0);
  EXPECT_EQ(st.size(), 32u);
  RmFile g;
  EXPECT_EQ(g.open(dir.file("c.dat"), 3), stbadop);  // no such open mode
}

TEST(CallFailures, VersionAndUnlockAnswerWithoutTouchingRecords) {
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("v.dat"), onekey()), 0);
  uint8_t v[8] = {};
  uint16_t len = sizeof v;
  // The null position block shows that the version call needs no open file. Unlock does need one,
  // as the last check of this test shows.
  ASSERT_EQ(recmgr::call(opversion, nullptr, v, &len, nullptr, 0, 0), 0);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(v[0] | (v[1] << 8), 6);
  EXPECT_EQ(v[4], 'D');
  // One byte less than the 5 the answer takes.
  len = 4;
  EXPECT_EQ(recmgr::call(opversion, nullptr, v, &len, nullptr, 0, 0), stdatabuf);
  uint8_t where[4] = {};
  len = 4;
  EXPECT_EQ(f.raw(opunlock, where, &len, nullptr, 0, -1), 0);
  ASSERT_EQ(f.close(), 0);
  EXPECT_EQ(f.raw(opunlock, where, &len, nullptr, 0, -1), stnotopen);
}

// Each layout has to be refused with its own status and without creating a file. When adding a
// case, keep everything else in the buffer valid, or another check may answer first.
TEST(CreateFailures, LayoutsTheEngineCannotKeepAreRefused) {
  const struct { const char* what; std::string buf; int status; } cases[] = {
      {"note key", rmtest::createbuffer(16, 512, {{{1, 4, 0, ktnote}}}), 49},
      {"lvar key", rmtest::createbuffer(16, 512, {{{1, 4, 0, ktlvar}}}), 49},
      {"type 16", rmtest::createbuffer(16, 512, {{{1, 4, 0, 16}}}), 49},
      {"float of 2", rmtest::createbuffer(16, 512, {{{1, 2, 0, ktfloat}}}), 29},
      {"bfloat of 6", rmtest::createbuffer(16, 512, {{{1, 6, 0, ktbfloat}}}), 29},
      {"date of 2", rmtest::createbuffer(16, 512, {{{1, 2, 0, ktdate}}}), 29},
      {"logical of 4", rmtest::createbuffer(16, 512, {{{1, 4, 0, ktlogical}}}), 29},
      {"autoincrement of 1", rmtest::createbuffer(16, 512, {{{1, 1, 0, ktautoinc}}}), 29},
      {"page 1000", rmtest::createbuffer(16, 1000, {{{1, 4, 0, ktstring}}}), 24},
      {"page 8192", rmtest::createbuffer(16, 8192, {{{1, 4, 0, ktstring}}}), 24},
      {"key past the record", rmtest::createbuffer(16, 512, {{{14, 4, 0, ktstring}}}), 27},
      {"position 0", rmtest::createbuffer(16, 512, {{{0, 4, 0, ktstring}}}), 27},
      {"integer of 3", rmtest::createbuffer(16, 512, {{{1, 3, 0, ktinteger}}}), 29},
      {"zero length", rmtest::createbuffer(16, 512, {{{1, 0, 0, ktstring}}}), 29},
      {"key over 255", rmtest::createbuffer(600, 1024, {{{1, 200, 0, ktstring}, {201, 200, 0, ktstring}}}), 29},
      {"key lengths that wrap 16 bits",
       rmtest::createbuffer(4088, 4096, {[] {
         rmtest::KeyDesc k(16, Seg{1, 4088, 0, ktstring});
         k.push_back(Seg{1, 100, 0, ktstring});
         return k;
       }()}),
       29},
      {"acs without table", rmtest::createbuffer(16, 512, {{{1, 4, kfacs, ktstring}}}), 48},
      {"acs number past one a key",
       rmtest::createbuffer(16, 512, {{{1, 4, kfacs | kfnocase, ktstring, 0, 119}}}, 0,
                            [] {
                              // Table numbers count from 0, so 119 names the last of these 120
                              // tables and does exist. It is refused because the file has only one
                              // key, unlike the next case, where number 1 points past a single
                              // table.
                              std::string all;
                              for (int i = 0; i < 120; i++) all += rmtest::acsblock("ONE", [](uint8_t b) { return b; });
                              return all;
                            }()),
       48},
      {"acs number past the tables",
       rmtest::createbuffer(16, 512, {{{1, 4, kfacs | kfnocase, ktstring, 0, 1}}}, 0,
                            rmtest::acsblock("ONE", [](uint8_t b) { return b; })),
       48},
      {"record of 2", rmtest::createbuffer(2, 512, {}), 28},
      {"record over page", rmtest::createbuffer(600, 512, {}), 28},
      {"record without room for its usage count", rmtest::createbuffer(505, 512, {}), 28},
      {"largest record on 4096, one over", rmtest::createbuffer(4089, 4096, {}), 28},
      {"blank truncation of fixed-length records", rmtest::createbuffer(16, 512, {}, 0x0002), 45},
      {"nine segments on 512", rmtest::createbuffer(16, 512, {rmtest::KeyDesc(9, Seg{1, 1, 0, ktstring})}), 26},
      {"cut-off key list", onekey().substr(0, 24), 22},
  };
  // The cases share one directory and file name, so a file left by one case would also show up in
  // the checks after it.
  testcommon::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RmFile f;
    EXPECT_EQ(f.make(dir.file("bad.dat"), c.buf), c.status);
    EXPECT_NE(access(dir.file("bad.dat").c_str(), F_OK), 0);  // nothing left behind
  }
}

TEST(CreateFailures, KeyNumberMinusOneKeepsAnExistingFile) {
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("e.dat"), onekey()), 0);
  ASSERT_EQ(f.insert("keep"), 0);
  std::string buf = onekey();
  std::string name = dir.file("e.dat");
  uint16_t len = static_cast<uint16_t>(buf.size());
  // The call gets a position block of its own, so f stays open on the existing file and can be
  // walked afterwards.
  uint8_t pos[posblocksize] = {};
  EXPECT_EQ(recmgr::call(opcreate, pos, buf.data(), &len, name.data(), 255, -1), stexists);
  EXPECT_EQ(rmtest::walk(f, 0, opgetfirst, opgetnext, 0), "k");
}

TEST(CreateFailures, ReplacingGivesAnEmptyFileAndLeavesNothingBeside) {
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("r.dat"), onekey()), 0);
  ASSERT_EQ(f.insert("old"), 0);
  ASSERT_EQ(f.close(), 0);
  RmFile g;
  // The new layout differs from the old in record length, 20 against 16, so the statistics show
  // which file is there.
  ASSERT_EQ(g.make(dir.file("r.dat"), rmtest::createbuffer(20, 1024, {{{1, 2, 0, ktinteger}}})), 0);
  std::string st;
  ASSERT_EQ(g.stat(st), 0);
  EXPECT_EQ(st[0], 20);
  // Bytes 6 and 7 hold the record count, low byte first; zero here means that the old record is
  // gone.
  EXPECT_EQ(st[6], 0);
  EXPECT_NE(access(dir.file("r.dat.rzcreate").c_str(), F_OK), 0);
  RmFile h;
  // Creating in a missing directory gives 25, while opening a file there gives 12.
  EXPECT_EQ(h.make(dir.file("nodir/n.dat"), onekey()), 25);
}

TEST(WriteFailures, ReadOnlyAndExclusiveModes) {
  testcommon::TempDir dir;
  RmFile w;
  ASSERT_EQ(w.make(dir.file("m.dat"), onekey()), 0);
  ASSERT_EQ(w.insert("abc"), 0);
  ASSERT_EQ(w.close(), 0);
  RmFile r;
  ASSERT_EQ(r.open(dir.file("m.dat"), modereadonly), 0);
  EXPECT_EQ(r.insert("new"), staccess);
  // Update and delete act on the current record. Reading one first makes the open mode the reason
  // for the refusals below.
  ASSERT_EQ(r.get(opgetfirst, 0), 0);
  EXPECT_EQ(r.update("abd"), staccess);
  EXPECT_EQ(r.remove(0), 46);
  EXPECT_EQ(rmtest::walk(r, 0, opgetfirst, opgetnext, 0), "a");
  RmFile x;
  // Exclusive mode is refused while any other handle has the file open, even a read-only one. Once
  // r is closed it is granted, and then ordinary opens are refused in turn.
  EXPECT_EQ(x.open(dir.file("m.dat"), modeexclusive), stbadmode);
  ASSERT_EQ(r.close(), 0);
  ASSERT_EQ(x.open(dir.file("m.dat"), modeexclusive), 0);
  RmFile y;
  EXPECT_EQ(y.open(dir.file("m.dat")), stbadmode);
}

TEST(LockFailures, ALockHeldByAnotherConnectionGivesLockedStatuses) {
  testcommon::TempDir dir;
  RmFile f;
  ASSERT_EQ(f.make(dir.file("l.dat"), onekey()), 0);
  ASSERT_EQ(f.insert("abc"), 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("l.dat").c_str(), &other), SQLITE_OK);
  // With a rollback journal, an exclusive transaction keeps other connections from reading as well
  // as writing, so even the plain reads below meet the lock.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(f.get(opgetfirst, 0), streclocked);
  EXPECT_EQ(f.step(opstepfirst), streclocked);
  EXPECT_EQ(f.insert("def"), streclocked);
  RmFile g;
  // A lock met while opening has its own status, distinct from the one for reads and inserts on a
  // file already open.
  EXPECT_EQ(g.open(dir.file("l.dat")), stfilelocked);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The refusals leave no lasting mark: f works again without being reopened, and g can open after
  // its failed try.
  EXPECT_EQ(f.get(opgetfirst, 0), 0);
  EXPECT_EQ(g.open(dir.file("l.dat")), 0);
}

}  // namespace
