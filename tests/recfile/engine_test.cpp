// The record-file layer over the real record manager, on real files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "recfile/recfile.h"
#include "recfile/rfcall.h"
#include "recmgr/recmgr.h"
#include "tests/common/process.h"
#include "tests/common/tempdir.h"
#include "recmgr/codes.h"

namespace {

// Builds small record files on disk, then drives them through the rf layer and checks what comes
// back: key lengths, key order, status codes, positions and locking. createfile packs Seg entries
// into a Create buffer, and record64 and namekey produce bytes that match that layout. The layer
// keeps its open files in the globals rfstack and rfcur, so tests that open a file in this process
// clear them again. Cases that need a second program fork a child or run the probe, and judge it
// by its exit code and its log.
struct Seg {
  uint16_t position, length, flags;
  uint8_t type;
};

// Creates a record file through the engine: record length, file flags, segments.
int createfile(const std::string& path, uint16_t reclen, uint16_t fileflags, uint16_t nkeys,
               const std::vector<Seg>& segs) {
  // A 16-byte header is followed by 16 bytes per segment, so the four segments of people.dat make
  // 80 bytes. Numbers are stored low byte first.
  std::vector<uint8_t> b(16 + 16 * segs.size(), 0);
  b[0] = static_cast<uint8_t>(reclen), b[1] = static_cast<uint8_t>(reclen >> 8);
  b[2] = 0, b[3] = 2;  // page size 512
  b[4] = static_cast<uint8_t>(nkeys);
  // Just the low byte of the file flags is kept here, as with the key count and the segment
  // length, so each of them must stay below 256.
  b[10] = static_cast<uint8_t>(fileflags);
  for (size_t i = 0; i < segs.size(); ++i) {
    uint8_t* s = b.data() + 16 + 16 * i;
    s[0] = static_cast<uint8_t>(segs[i].position), s[1] = static_cast<uint8_t>(segs[i].position >> 8);
    s[2] = static_cast<uint8_t>(segs[i].length);
    // 0x0100 marks the segment as having an extended key type, which is what makes the type byte
    // at offset 10 count.
    uint16_t flags = segs[i].flags | 0x0100;
    s[4] = static_cast<uint8_t>(flags), s[5] = static_cast<uint8_t>(flags >> 8);
    s[10] = segs[i].type;
  }
  uint8_t pos[128] = {};
  uint16_t len = static_cast<uint16_t>(b.size());
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  return recmgr::call(recmgr::opcreate, pos, b.data(), &len, name.data(), static_cast<int>(name.size()), 0);
}

// A 64-byte record: name (26), town (30), a 2-byte number, tail.
std::string record64(const std::string& name, const std::string& town, uint16_t n, const std::string& tail) {
  std::string r = name;
  // resize both zero-fills a short name and cuts a long one, so the town starts at byte 26, which
  // is position 27 in the 1-based segment list.
  r.resize(26, '\0');
  std::string t = town;
  t.resize(30, '\0');
  r += t;
  r += static_cast<char>(n & 0xFF);
  r += static_cast<char>(n >> 8);
  r += tail;
  // Name, town and number take 58 bytes, leaving 6 for the tail: "second" fills them exactly,
  // while "first" gets one dash.
  r.resize(64, '-');
  return r;
}

// A key 1 value: the name zero-filled to 26 bytes.
std::vector<char> namekey(const std::string& name) {
  // The name must fit in 26 bytes, because the copy below writes as many bytes as it holds.
  std::vector<char> k(26, 0);
  std::copy(name.begin(), name.end(), k.begin());
  return k;
}

class RealEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty stack lets the file opened below take slot 0, which KeyLengthsComeFromStat relies
    // on.
    std::fill(rfstack, rfstack + rfdepth, nullptr);
    rfcur = nullptr;
    path = dir.file("people.dat");
    // Key 0: name + town + number (26 + 30 + 2), unique; key 1: name, duplicates.
    ASSERT_EQ(createfile(path, 64, 0, 2,
                         {{1, 26, 0x0010, 0}, {27, 30, 0x0010, 0}, {57, 2, 0, 14}, {1, 26, 0x0001, 0}}),
              0);
    f = rfopen(path.c_str(), 64, nullptr);
    rfbegin(0);
    for (const std::string& r : rows) ASSERT_EQ(rfinsertok(const_cast<char*>(r.data())), 1);
    rfend();
  }
  void TearDown() override {
    // f is still null if SetUp stopped at a failed createfile.
    if (f) rfclose(f);
    std::fill(rfstack, rfstack + rfdepth, nullptr);
    rfcur = nullptr;
  }
  testcommon::TempDir dir;
  std::string path;
  RecFile* f = nullptr;
  // The tails give the order by key 1, not the order of insertion: ADAMS is "zero", and the two
  // SMITH records follow in the order they were inserted. Key 0 would put BATH before LEEDS.
  const std::vector<std::string> rows = {
      record64("SMITH", "LEEDS", 1, "first"), record64("SMYTH", "YORK", 1, "third"),
      record64("SMITH", "BATH", 2, "second"), record64("ADAMS", "HULL", 3, "zero")};
};

TEST_F(RealEngine, KeyLengthsComeFromStat) {
  EXPECT_EQ(f->keylen[0], 58);
  EXPECT_EQ(f->keylen[1], 26);
  EXPECT_EQ(rfkeys(), 59);
  EXPECT_EQ(rfstack[0], f);
}

// The record manager's count setting at each Stat call that passes through.
std::vector<int> statsettings;
int notingengine(int op, uint8_t* pos, void* data, uint16_t* datalen, void* key, int keylen, int keynum) {
  if (op == recmgr::opstat) {
    // statcounts hands back the previous setting while storing a new one, so reading it takes two
    // calls: one to learn it, one to put it back.
    int now = recmgr::statcounts(1);
    recmgr::statcounts(now);
    statsettings.push_back(now);
  }
  return recmgr::call(op, pos, data, datalen, key, keylen, keynum);
}

// The layer asks Stat for the layout only (a legacy file's unique counts would
// cost a pass over its records) and leaves the setting as it found it.
TEST_F(RealEngine, StatIsAskedForTheLayoutOnly) {
  // The file SetUp opened is closed first so that the reopening, with its Stat call, passes
  // through notingengine.
  rfclose(f);
  statsettings.clear();
  rfengineset(notingengine);
  f = rfopen(path.c_str(), 64, nullptr);
  RfSegment segs[4];
  int n = rfsegments(0, segs, 4);
  // The real engine goes back before the checks and before TearDown closes the file.
  rfengineset(nullptr);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(f->keylen[0], 58);
  EXPECT_EQ(statsettings, (std::vector<int>{0, 0}));
  EXPECT_EQ(recmgr::statcounts(1), 1);
}

TEST_F(RealEngine, DuplicateOnAUniqueKeyIsRefusedByTheFlagForm) {
  std::string again = rows[0];
  EXPECT_EQ(rfinsertok(again.data()), 0);
  EXPECT_EQ(rfstatus, 5);
}

TEST_F(RealEngine, ObtainnpWalksOneName) {
  char buf[64];
  ASSERT_EQ(rfobtain(buf, namekey("SMITH").data(), 1, recmgr::opgetequal, 0), 1);
  EXPECT_EQ(std::string(buf, 64), rows[0]);  // the first in time of the equal names
  // Operation 6 is Get Next. The result is 1 only while the record read has the same key value as
  // the one before.
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 1);
  EXPECT_EQ(std::string(buf, 64), rows[2]);
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 0);
  EXPECT_EQ(std::string(buf, 64), rows[1]);  // SMYTH is in the buffer
  EXPECT_EQ(rfobtainnp(buf, 1, 6, 0), 0);  // the end: status 9
  EXPECT_EQ(rfstatus, 9);
}

TEST_F(RealEngine, AbsentKeyIsNotFound) {
  EXPECT_EQ(rfobtain(nullptr, namekey("JONES").data(), 1, recmgr::opgetequal, 0), 0);
  EXPECT_EQ(rfstatus, 4);
}

TEST_F(RealEngine, QueryThenQuerynpReadsInKeyOrder) {
  // 62 is Get First (12) plus 50, the key-only form; 56 below is likewise Get Next. ADAMS is used
  // up here, so the loop starts at the first SMITH.
  ASSERT_EQ(rfquery(nullptr, 1, 62), 1);
  EXPECT_STREQ(f->keybuf, "ADAMS");
  std::vector<std::string> seen;
  while (rfquerynp(56)) seen.emplace_back(f->recbuf, 64);
  EXPECT_EQ(rfstatus, 9);
  EXPECT_EQ(seen, (std::vector<std::string>{rows[0], rows[2], rows[1]}));
}

TEST_F(RealEngine, PositionLeadsBackToTheRecord) {
  ASSERT_EQ(rfobtain(nullptr, namekey("SMYTH").data(), 1, recmgr::opgetequal, 0), 1);
  int32_t p = rfabsolute();
  // Moving to ADAMS first means that rfgetabs has to find SMYTH by its position, not by still
  // being on it.
  ASSERT_EQ(rfobtain(nullptr, nullptr, 1, recmgr::opgetfirst, 0), 1);
  char buf[64];
  rfgetabs(buf, p, 0, 0);
  EXPECT_EQ(std::string(buf, 64), rows[1]);
  EXPECT_EQ(f->keyno, 0);
  EXPECT_EQ(std::memcmp(f->keybuf, rows[1].data(), 58), 0);  // its key 0 value
}

TEST_F(RealEngine, UpdateAndDeleteThroughTheLayer) {
  char buf[64];
  ASSERT_EQ(rfobtain(buf, namekey("ADAMS").data(), 1, recmgr::opgetequal, 0), 1);
  // Byte 63 lies in the tail, outside both keys, so the update changes no index value.
  buf[63] = '!';
  rfupdate(buf, 64);
  ASSERT_EQ(rfobtain(buf, namekey("ADAMS").data(), 1, recmgr::opgetequal, 0), 1);
  EXPECT_EQ(buf[63], '!');
  // Deletes the current record, which is the one the rfobtain above has just read again.
  rfdelete();
  EXPECT_EQ(rfobtain(buf, namekey("ADAMS").data(), 1, recmgr::opgetequal, 0), 0);
}

TEST_F(RealEngine, StepVisitsEveryRecordOnce) {
  char buf[64];
  std::vector<std::string> seen;
  // 33 is Step First and 24 Step Next. They follow physical order, not a key, so both lists are
  // sorted before they are compared.
  for (int ok = rfstep(buf, 33, 0); ok; ok = rfstep(buf, 24, 0)) seen.emplace_back(buf, 64);
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> all = rows;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(seen, all);
}

TEST(RealEngineVariable, ARecordLongerThanTheBufferIsCut) {
  testcommon::TempDir dir;
  std::string path = dir.file("var.dat");
  ASSERT_EQ(createfile(path, 40, 0x0001, 1, {{1, 10, 0, 0}}), 0);
  RecFile* f = rfopen(path.c_str(), 40, nullptr);
  std::string longer = std::string("LONGKEY") + std::string(43, 'v');  // 50 bytes
  rfinsert(longer.data(), 50);
  char buf[40];
  std::vector<char> key(longer.begin(), longer.begin() + 10);  // "LONGKEYvvv"
  EXPECT_EQ(rfobtain(buf, key.data(), 0, recmgr::opgetequal, 0), 1);
  EXPECT_EQ(rfstatus, 0);
  // The 40-byte buffer receives 39 bytes of the 50-byte record and a closing zero, and the cut
  // shows neither in the result nor in rfstatus.
  EXPECT_EQ(std::string(buf, 39), longer.substr(0, 39));
  EXPECT_EQ(buf[39], 0);
  rfclose(f);
  rfcur = nullptr;
  std::fill(rfstack, rfstack + rfdepth, nullptr);
}

// Waits up to ms for the child to end; its exit code, or -1 while it runs.
int waitchild(pid_t pid, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs. Once it returns the pid the child is
    // reaped and must not be waited for again; an end by signal counts as 128.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return -1;
}

// A separate process holding an exclusive lock on a file until told to let go.
class Locker {
 public:
  explicit Locker(const std::string& path) {
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid = fork();
    // hold never returns, so the child cannot run on into the rest of the test.
    if (pid == 0) hold(path);
    char c = 0;
    // The read blocks until the child reports, so locked is settled when the constructor ends.
    locked = read(ready[0], &c, 1) == 1 && c == 'L';
  }
  ~Locker() {
    // A second unlock after the test's own is harmless: this process also holds the pipe's read
    // end, so the extra byte just stays unread.
    unlock();
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  void unlock() {
    if (pid > 0 && write(release[1], "U", 1) != 1) kill(pid, SIGKILL);
  }
  bool locked = false;

 private:
  // The child: locks, reports, waits for the word, commits and ends.
  [[noreturn]] void hold(const std::string& path) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (write(ready[1], ok ? "L" : "F", 1) != 1) _exit(1);
    char c;
    if (read(release[0], &c, 1) != 1) _exit(1);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    _exit(0);
  }
  int ready[2] = {-1, -1}, release[2] = {-1, -1};
  pid_t pid = -1;
};

TEST(RealEngineLock, OpenWaitsWhileAnotherProgramLocksTheFile) {
  testcommon::TempDir dir;
  std::string path = dir.file("locked.dat");
  ASSERT_EQ(createfile(path, 64, 0, 1, {{1, 26, 0, 0}}), 0);
  Locker lock(path);
  ASSERT_TRUE(lock.locked);
  pid_t pid = fork();
  if (pid == 0) {
    // The log goes to the current directory, so the child moves to where the test later reads
    // RODODI.OUT.
    if (chdir(dir.path().c_str()) != 0) _exit(99);
    rfopen(path.c_str(), 64, nullptr);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  EXPECT_EQ(waitchild(pid, 700), -1);  // still trying while the lock is held
  lock.unlock();
  int code = waitchild(pid, 20000);
  // A child still running after 20 seconds is killed and reaped, so that it does not outlive the
  // test.
  if (code == -1) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
  EXPECT_EQ(code, 0);  // opened once the lock went
  EXPECT_EQ(dir.read("RODODI.OUT"), "");
}

TEST(RealProcess, MissingFileEndsWithTheOpenErrorInTheLog) {
  testcommon::TempDir dir;
  // A failed open ends the whole program, so it runs as a separate process; "opened" is printed
  // only after rfopen returns.
  auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/recfile_probe", "qorpnqs2.dat", "10"}, dir.path());
  EXPECT_EQ(r.status, 90) << r.err;
  std::string log = dir.read("RODODI.OUT");
  EXPECT_NE(log.find(" BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqs2.dat\""), std::string::npos) << log;
  EXPECT_EQ(r.out.find("opened"), std::string::npos);
}

TEST(RealProcess, ExistingFileOpensAndCloses) {
  testcommon::TempDir dir;
  // The 0x10 flag joins each segment to the next, so the three form one key of 26 + 30 + 2 = 58
  // bytes, the keylen0 the probe prints.
  ASSERT_EQ(createfile(dir.file("ok.dat"), 64, 0, 1, {{1, 26, 0x10, 0}, {27, 30, 0x10, 0}, {57, 2, 0, 14}}), 0);
  auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/recfile_probe", "ok.dat", "64"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("opened ok.dat keylen0=58"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("RODODI.OUT"), "");
}

}  // namespace
