// No rfutil command empties or replaces a file it was not asked to, nor
// replaces anything that is not a regular file; outputs reach links, FIFOs
// and standard output as they are; every failure is a message that names the
// file and the cause and leaves the target as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/common/tempdir.h"
#include "tests/common/tmux.h"
#include "tests/rfutil/rfutilrun.h"

namespace {

// For the runs that need a shell, standard input, a time limit or a terminal, which the rfutil()
// helper does not offer.
const std::string rfutilbin = RODAZIR_BIN_DIR "/rfutil";

// A shell command line run in dir (for redirections and limits).
testcommon::ProcessResult shell(const std::string& line, const std::string& dir, int timeoutms = 30000) {
  // The path travels in the variable RFUTIL, so a command line can write "$RFUTIL" in quotes and a
  // blank in the build path does no harm.
  return testcommon::runprocess({"/bin/sh", "-c", line}, dir, "", {"RFUTIL=" + rfutilbin}, timeoutms);
}

// The mode bits of a path (not following a link), -1 when it is missing.
int modeof(const std::string& path) {
  struct stat sb;
  // The result holds the type bits besides the permissions, so callers can apply S_ISLNK or
  // S_ISFIFO or compare with S_IFREG | 0640. lstat is what makes a link show as a link.
  return lstat(path.c_str(), &sb) == 0 ? static_cast<int>(sb.st_mode) : -1;
}

// Already in name order, so a save by key 0 gives exactly seqof(two).
const std::vector<std::string> two = {record40("ALPHA", 1, "a"), record40("BETA", 2, "b")};

class Safety : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("data.des", desc40);
    dir.write("two.seq", seqof(two));
    ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
    ASSERT_EQ(rfutil({"load", "two.seq", "data.dat"}, dir.path()).status, 0);
  }
  testcommon::TempDir dir;
};

TEST_F(Safety, CreateRefusesAnExistingFileUnlessTheDescriptionSaysReplace) {
  auto before = snapshot(dir.path());
  for (const char* replace : {"", " replace=n"}) {
    std::string d = desc40;
    d.replace(d.find(" replace=y"), 10, replace);
    dir.write("keep.des", d);
    before["keep.des"] = snapshot(dir.path())["keep.des"];
    auto r = rfutil({"create", "data.dat", "keep.des"}, dir.path());
    EXPECT_EQ(r.status, 1) << replace;
    EXPECT_NE(r.err.find("rfutil create: data.dat: cannot create: file already exists (status 59); it was "
                         "left as it is (to replace it, give replace=y in keep.des)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
  auto c = rfutil({"clone", "data.dat", "data.dat"}, dir.path());
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("data.dat: cannot create: file already exists (status 59)"), std::string::npos) << c.err;
  EXPECT_EQ(snapshot(dir.path()), before);
  // replace=y replaces it with an empty file.
  ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
  auto s = rfutil({"stat", "data.dat"}, dir.path());
  EXPECT_NE(s.out.find("\nTotal Records = 0\n"), std::string::npos) << s.out;
}

TEST_F(Safety, CreateAndCloneNeverReplaceWhatIsNotARegularFile) {
  // The link points to an existing regular file and data.des says replace=y, so a create that
  // followed the link would find something it may replace. The refusal has to come from looking at
  // the link itself.
  ASSERT_EQ(symlink("data.dat", dir.file("link.dat").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe.dat").c_str(), 0600), 0);
  auto before = snapshot(dir.path());
  for (const char* target : {"link.dat", "pipe.dat"}) {
    for (const std::vector<std::string>& cmd : {std::vector<std::string>{"create", target, "data.des"},
                                                std::vector<std::string>{"clone", target, "data.dat"}}) {
      auto r = rfutil(cmd, dir.path());
      EXPECT_EQ(r.status, 1) << cmd[0] << " " << target;
      EXPECT_NE(r.err.find(std::string(target) + ": cannot create: it exists and is not a regular file"),
                std::string::npos)
          << r.err;
    }
  }
  EXPECT_TRUE(S_ISLNK(modeof(dir.file("link.dat"))));
  EXPECT_TRUE(S_ISFIFO(modeof(dir.file("pipe.dat"))));
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(Safety, NoOutputReplacesTheFileBeingRead) {
  ASSERT_EQ(symlink("data.dat", dir.file("alias.dat").c_str()), 0);
  auto before = snapshot(dir.path());
  for (const char* cmd : {"save", "recover", "describe"}) {
    // The same file under its own name, through a link and by another spelling. Comparing names as
    // text would miss the last two.
    for (const char* out : {"data.dat", "alias.dat", "./data.dat"}) {
      auto r = rfutil({cmd, "data.dat", out}, dir.path());
      EXPECT_EQ(r.status, 1) << cmd << " " << out;
      EXPECT_NE(r.err.find(std::string(out) + " is data.dat itself"), std::string::npos) << r.err;
    }
  }
  auto c = rfutil({"copy", "data.dat", "alias.dat"}, dir.path());
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.err.find("data.dat and alias.dat are the same file"), std::string::npos) << c.err;
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(Safety, SaveReplacesARegularFileWholeAndKeepsItsMode) {
  dir.write("out.seq", "old bytes");
  // A mode other than the usual 0644, so keeping it can be told apart from creating a new file
  // under a common umask.
  ASSERT_EQ(chmod(dir.file("out.seq").c_str(), 0640), 0);
  auto r = rfutil({"save", "data.dat", "out.seq"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 records saved from data.dat\n");
  EXPECT_EQ(dir.read("out.seq"), seqof(two));
  EXPECT_EQ(modeof(dir.file("out.seq")), S_IFREG | 0640);
  // A new name gets the mode the umask allows.
  mode_t mask = umask(0);
  // The umask can be read with this call only by setting it, so the old value is put back at once,
  // before rfutil runs and inherits it.
  umask(mask);
  ASSERT_EQ(rfutil({"save", "data.dat", "new.seq"}, dir.path()).status, 0);
  EXPECT_EQ(modeof(dir.file("new.seq")), static_cast<int>(S_IFREG | (0666 & ~mask)));
  EXPECT_EQ(snapshot(dir.path()).size(), 5u);  // des, seq, dat, out, new: no temporary file left
}

TEST_F(Safety, SaveWritesThroughALinkAndNeverReplacesIt) {
  dir.write("target.seq", "old");
  ASSERT_EQ(symlink("target.seq", dir.file("link.seq").c_str()), 0);
  ASSERT_EQ(rfutil({"save", "data.dat", "link.seq"}, dir.path()).status, 0);
  EXPECT_TRUE(S_ISLNK(modeof(dir.file("link.seq"))));
  EXPECT_EQ(dir.read("target.seq"), seqof(two));
  // A link to standard output: the records reach the redirection.
  ASSERT_EQ(symlink("/proc/self/fd/1", dir.file("out").c_str()), 0);
  // The shell opens result.seq as descriptor 1 before rfutil starts, and the link leads there.
  // Replacing the link by a regular file would leave result.seq empty.
  auto r = shell("\"$RFUTIL\" save data.dat out > result.seq", dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(S_ISLNK(modeof(dir.file("out"))));
  EXPECT_EQ(dir.read("result.seq"), seqof(two));
  EXPECT_EQ(r.err, "2 records saved from data.dat\n");  // the summary kept off the records
}

TEST_F(Safety, SaveIntoAFifoWritesItDirectly) {
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // Opening a FIFO for writing waits for a reader, so cat starts in the background. The exit
  // status of rfutil is kept in s, and wait lets cat finish got.seq before the test reads it.
  auto r = shell("cat pipe > got.seq & \"$RFUTIL\" save data.dat pipe; s=$?; wait; exit $s", dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(S_ISFIFO(modeof(dir.file("pipe"))));
  EXPECT_EQ(dir.read("got.seq"), seqof(two));
}

TEST_F(Safety, DashIsStandardOutputForSaveAndStandardInputForLoad) {
  for (const char* cmd : {"save", "recover"}) {
    auto r = rfutil({cmd, "data.dat", "-"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, seqof(two)) << cmd;
    EXPECT_NE(r.err.find("2 records"), std::string::npos) << r.err;
  }
  EXPECT_EQ(modeof(dir.file("-")), -1);
  ASSERT_EQ(rfutil({"clone", "empty.dat", "data.dat"}, dir.path()).status, 0);
  auto l = testcommon::runprocess({rfutilbin, "load", "-", "empty.dat"}, dir.path(), seqof({two[1]}));
  ASSERT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(l.out, "1 record loaded into empty.dat\n");
  EXPECT_EQ(rfutil({"save", "empty.dat", "-"}, dir.path()).out, seqof({two[1]}));
  // Standard input that cannot be read is named as such, not taken as empty.
  auto d = shell("\"$RFUTIL\" create new.dat - < .", dir.path());
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("-: cannot read: " + std::string(std::strerror(EISDIR))), std::string::npos) << d.err;
  EXPECT_EQ(modeof(dir.file("new.dat")), -1);
}

TEST_F(Safety, AMissingFolderIsNamed) {
  auto before = snapshot(dir.path());
  // Five calls that would have to create a file inside new/, which does not exist. The message has
  // to name that directory, and the snapshot shows that it was not created on the way.
  const std::vector<std::vector<std::string>> cmds = {
      {"save", "data.dat", "new/out.seq"}, {"recover", "data.dat", "new/out.seq"},
      {"describe", "data.dat", "new/out.des"}, {"create", "new/x.dat", "data.des"},
      {"clone", "new/x.dat", "data.dat"}};
  for (const auto& cmd : cmds) {
    auto r = rfutil(cmd, dir.path());
    EXPECT_EQ(r.status, 1) << cmd[0];
    EXPECT_NE(r.err.find(": cannot "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("directory \"new\" does not exist"), std::string::npos) << r.err;
  }
  EXPECT_EQ(snapshot(dir.path()), before);
}

// A big record file (n records of 40 bytes) named name in dir.
void bigfile(const testcommon::TempDir& dir, const std::string& name, int n) {
  std::vector<std::string> recs;
  // Adding 1000000 keeps the numbers at seven digits, so the names sort in the order they are made
  // and a save by key 0 reproduces name.seq byte for byte; later tests rely on that. The numbers
  // repeat after 500 records, which gives key 1 duplicates.
  for (int i = 0; i < n; ++i) recs.push_back(record40("N" + std::to_string(1000000 + i), int16_t(i % 500), ""));
  dir.write(name + ".seq", seqof(recs));
  // Needs data.des in dir. A failed ASSERT here leaves just this function: the failure is
  // recorded, but the calling test goes on.
  ASSERT_EQ(rfutil({"create", name, "data.des"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", name + ".seq", name}, dir.path()).status, 0);
}

TEST_F(Safety, AFullDiskLeavesTheTargetAsItWas) {
  std::string small = dir.file("small");
  ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
  // Mounting needs privileges, so the test is skipped where they are lacking.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=96k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  // The destructor unmounts on each way out of the test, a failed ASSERT included, and before the
  // fixture's directory is destroyed. MNT_DETACH works even while something still uses the mount.
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  // 4000 records of 45 bytes and the end mark make 180001 bytes, while the file system holds 96 KB
  // (98304 bytes), so the save must run out of space partway.
  bigfile(dir, "big.dat", 4000);  // about 180 KB as a sequential file
  dir.write("small/out.seq", "old");
  auto before = snapshot(small);
  auto r = rfutil({"save", "big.dat", "small/out.seq"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("small/out.seq: cannot write: No space left on device"), std::string::npos) << r.err;
  // Besides the old bytes of out.seq, this checks that no partly written temporary file stays on
  // the full disk.
  EXPECT_EQ(snapshot(small), before);
  // A load that fills the disk inserts nothing.
  ASSERT_EQ(rfutil({"clone", "small/full.dat", "data.dat"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "two.seq", "small/full.dat"}, dir.path()).status, 0);
  // The records alone are 160000 bytes, so they cannot fit. The file holds two records beforehand,
  // and the save below has to return exactly those.
  auto l = rfutil({"load", "big.dat.seq", "small/full.dat"}, dir.path());
  EXPECT_EQ(l.status, 1);
  EXPECT_NE(l.err.find("small/full.dat"), std::string::npos) << l.err;
  EXPECT_NE(l.err.find("disk full (status 18); nothing was written"), std::string::npos) << l.err;
  auto s = rfutil({"save", "small/full.dat", "-"}, dir.path());
  EXPECT_EQ(s.out, seqof(two));
}

TEST_F(Safety, AMemoryLimitGivesAMessageNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer reserves a very large address range at start, so a program built with it
  // could not run under these limits.
  GTEST_SKIP() << "address space limits do not suit the address sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "address space limits do not suit the address sanitizer";
#endif
#endif
  bigfile(dir, "big.dat", 3000);
  dir.write("out.seq", "old");
  // From the smallest limit the program starts under (below it the loader fails).
  int start = 2000;
  while (start < 40000 && shell("ulimit -v " + std::to_string(start) + " && exec \"$RFUTIL\" --version",
                                dir.path()).status != 0)
    start += 500;
  int failed = 0;
  // 21 limits from start to start + 20000, each with three commands, make 63 runs.
  for (int kb = start; kb <= start + 20000; kb += 1000) {
    std::string limit = "ulimit -v " + std::to_string(kb) + " && exec \"$RFUTIL\" ";
    for (const char* cmd : {"save big.dat out.seq", "copy big.dat data.dat", "load big.dat.seq data.dat"}) {
      auto r = shell(limit + cmd, dir.path());
      SCOPED_TRACE(std::to_string(kb) + " KB: " + cmd + ": " + r.err);
      EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;  // never a signal
      if (r.status == 1) {
        ++failed;
        EXPECT_NE(r.err.find("out of memory"), std::string::npos);  // the cause, whatever failed
      }
      std::string out = dir.read("out.seq");
      // out.seq is not reset between rounds: it holds "old" until the first save succeeds and the
      // whole file from then on. big.dat.seq is the right comparison because bigfile makes its
      // names in key order.
      EXPECT_TRUE(out == "old" || out == dir.read("big.dat.seq"));
      auto s = rfutil({"stat", "data.dat"}, dir.path());
      bool untouched = s.out.find("\nTotal Records = 2\n") != std::string::npos;
      // 3002 is the two records already there and the 3000 added. A count in between would mean
      // that part of a load or copy was kept.
      bool whole = r.status == 0 && s.out.find("\nTotal Records = 3002\n") != std::string::npos;
      EXPECT_TRUE(untouched || whole) << s.out;  // load and copy: all or none
      // After a successful load or copy, data.dat goes back to two records. Otherwise the next one
      // would meet names that are already there, and the count of 2 would no longer mean
      // untouched.
      if (r.status == 0 && std::string(cmd).find("save") == std::string::npos) {
        ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
        ASSERT_EQ(rfutil({"load", "two.seq", "data.dat"}, dir.path()).status, 0);
      }
    }
  }
  EXPECT_GT(failed, 0);  // some limit was low enough to matter
}

// Side files an earlier file left at a name (its journal, a WAL and its
// index) are removed, and named, before create, clone or an output writes
// there; a refused create leaves them as they are.
TEST_F(Safety, LeftoverSideFilesAtTheNameAreRemovedAndNamed) {
  const char* sides[] = {"-journal", "-wal", "-shm"};
  for (const char* side : sides) dir.write(std::string("data.dat") + side, "left over");
  std::string d = desc40;
  d.replace(d.find(" replace=y"), 10, "");
  dir.write("keep.des", d);
  auto before = snapshot(dir.path());
  EXPECT_EQ(rfutil({"create", "data.dat", "keep.des"}, dir.path()).status, 1);
  EXPECT_EQ(snapshot(dir.path()), before);
  const std::vector<std::vector<std::string>> runs = {
      {"create", "new.dat", "data.des"},
      {"clone", "copy.dat", "data.dat"},
      {"save", "data.dat", "out.seq"},
      {"recover", "data.dat", "rec.seq"}};
  for (const auto& run : runs) {
    const std::string& target = run[0] == "save" || run[0] == "recover" ? run[2] : run[1];
    for (const char* side : sides) dir.write(target + side, "left over");
    auto r = rfutil(run, dir.path());
    EXPECT_EQ(r.status, 0) << run[0] << ": " << r.err;
    for (const char* side : sides) {
      EXPECT_NE(r.err.find("rfutil: removed " + target + side + ", left beside " + target +
                           " by an earlier file of that name\n"),
                std::string::npos)
          << run[0] << ": " << r.err;
      EXPECT_EQ(modeof(dir.file(target + side)), -1) << run[0] << " " << side;
    }
  }
  EXPECT_NE(rfutil({"stat", "new.dat"}, dir.path()).out.find("\nTotal Records = 0\n"), std::string::npos);
  EXPECT_EQ(dir.read("out.seq"), seqof(two));
  EXPECT_EQ(dir.read("rec.seq"), seqof(two));
}

// Runs rfutil in dir with the crash library preloaded: killed with SIGKILL
// at its k-th write, sync, truncation, rename or unlink (0: never); count
// names a file that gets the number of such calls of a run that ends.
testcommon::ProcessResult killedat(const std::vector<std::string>& args, const std::string& dir, long k,
                                   const std::string& count = "") {
  std::vector<std::string> argv = {rfutilbin};
  argv.insert(argv.end(), args.begin(), args.end());
  return testcommon::runprocess(argv, dir, "",
                                {"LD_PRELOAD=" RODAZIR_CRASHPOINT, "RODAZIR_CRASH_AT=" + std::to_string(k),
                                 "RODAZIR_CRASH_COUNT=" + count, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
}

// save over a file and a load of 60000 records (a transaction large enough
// that pages reach the file before the commit), each killed at a quarter,
// half and three quarters of its writes: the old file or the whole new one.
TEST_F(Safety, AKilledRunLeavesTheOldFileOrTheWholeNewOne) {
  bigfile(dir, "big.dat", 60000);
  std::string whole = dir.read("big.dat.seq");
  dir.write("out.seq", "old");
  ASSERT_EQ(killedat({"save", "big.dat", "out.seq"}, dir.path(), 0, dir.file("save.count")).status, 0);
  ASSERT_EQ(killedat({"load", "big.dat.seq", "data.dat"}, dir.path(), 0, dir.file("load.count")).status, 0);
  long saves = std::stol(dir.read("save.count")), loads = std::stol(dir.read("load.count"));
  ASSERT_GT(loads, 8) << "the load wrote its pages in one go";
  ASSERT_EQ(rfutil({"create", "data.dat", "data.des"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "two.seq", "data.dat"}, dir.path()).status, 0);
  for (int quarter = 1; quarter <= 3; quarter++) {
    long s = std::max(1L, saves * quarter / 4), l = loads * quarter / 4;
    dir.write("out.seq", "old");
    auto r = killedat({"save", "big.dat", "out.seq"}, dir.path(), s);
    EXPECT_EQ(r.status, 128 + 9) << "save, call " << s << " of " << saves;
    std::string out = dir.read("out.seq");
    EXPECT_TRUE(out == "old" || out == whole) << "save killed at call " << s << ": " << out.size() << " bytes";
    auto k = killedat({"load", "big.dat.seq", "data.dat"}, dir.path(), l);
    EXPECT_EQ(k.status, 128 + 9) << "load, call " << l << " of " << loads;
    auto st = rfutil({"stat", "data.dat"}, dir.path());
    EXPECT_NE(st.out.find("\nTotal Records = 2\n"), std::string::npos)
        << "load killed at call " << l << " of " << loads << ": " << st.out << st.err;
  }
  for (const auto& e : snapshot(dir.path())) {
    EXPECT_EQ(e.first.find("-journal"), std::string::npos) << e.first;  // rolled back by the next Open
    EXPECT_EQ(e.first.find(".rzcreate"), std::string::npos) << e.first;
  }
}

}  // namespace

namespace {

// Reads what is there from a non-blocking descriptor into got, at most up
// to limit bytes in all; false at the end of the input.
bool drain(int fd, std::string& got, size_t limit) {
  char buf[65536];
  while (got.size() < limit) {
    ssize_t n = read(fd, buf, std::min(sizeof buf, limit - got.size()));
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    else return !(n == 0 && !got.empty());
  }
  return true;
}

// Progress on a terminal: shown on standard error while a long save runs,
// cleared at the end; none when standard error is a file. The save writes
// into a FIFO this test reads, so the test holds it wherever it needs to: it
// cannot end before the test has read the last byte, whatever the speed.
TEST(Progress, OnATerminalOnlyAndClearedAtTheEnd) {
  testcommon::TempDir dir;
  dir.write("data.des", desc40);
  std::vector<std::string> recs;
  for (int i = 0; i < 120000; ++i) recs.push_back(record40("N" + std::to_string(1000000 + i), int16_t(i % 500), ""));
  std::string whole = seqof(recs);
  dir.write("big.seq", whole);
  ASSERT_EQ(rfutil({"create", "a.dat", "data.des"}, dir.path()).status, 0);
  ASSERT_EQ(rfutil({"load", "big.seq", "a.dat"}, dir.path()).status, 0);
  ASSERT_EQ(mkfifo(dir.file("out.pipe").c_str(), 0600), 0);
  int fd = open(dir.file("out.pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  testcommon::Tmux t;
  ASSERT_TRUE(t.start("\"" + rfutilbin + "\" save a.dat out.pipe", dir.path(), {"LC_ALL=C"}));
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (got.empty() && std::chrono::steady_clock::now() < deadline) {
    drain(fd, got, 1);
    t.capture();  // a pause between looks
  }
  ASSERT_FALSE(got.empty()) << t.capture();
  // The line is rewritten at most once a second: let a second pass while the
  // save waits for the FIFO, then read until the line shows, but never the
  // last quarter megabyte: more than a pipe holds, so the save's last write
  // cannot end and the save is still running when the screen is looked at.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::string during;
  const size_t held = 256 << 10;
  ASSERT_GT(whole.size(), 4 * held);
  while (during.find("records saved, ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    drain(fd, got, whole.size() - held);
    during = t.capture();
  }
  // "N of T records saved, R/s (P%), T left", rewritten in place.
  EXPECT_NE(during.find(" of 120000 records saved, "), std::string::npos) << during;
  EXPECT_NE(during.find("%), "), std::string::npos) << during;
  EXPECT_NE(during.find(" left"), std::string::npos) << during;
  while (drain(fd, got, whole.size() + 1) && std::chrono::steady_clock::now() < deadline) t.capture();
  close(fd);
  EXPECT_EQ(got, whole);
  ASSERT_EQ(t.waitexit(60000), 0);
  std::string screen = t.capture();
  EXPECT_NE(screen.find("120000 records saved from a.dat"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("/s"), std::string::npos) << screen;  // the progress line is gone
  // Standard error a file: nothing but the summary.
  auto r = rfutil({"save", "a.dat", "b.seq"}, dir.path());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(rfutil({"create", "b.dat", "data.des"}, dir.path()).status, 0);
  r = rfutil({"load", "big.seq", "b.dat"}, dir.path());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
