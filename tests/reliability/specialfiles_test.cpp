// Special files where the program expects plain files: a FIFO, a socket or a
// device as a record file, the option file or the error log, and the error
// log named (or linked) as the report file, or planted as a symbolic link.
// Every run ends within its time limit, nothing blocks, nothing is written
// through a link, and no earlier log entry is lost.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "tests/reliability/relfixture.h"

namespace {

const std::vector<std::string> questreport = {"/q", "CLUB", "SURVEY", "/f", "rep.txt"};

// Makes path a listening-less Unix socket; false on failure.
bool makesocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof a.sun_path) return false;
  std::strcpy(a.sun_path, path.c_str());
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Replaces path by a special file of the kind named.
void makespecial(const std::string& path, const std::string& kind) {
  unlink(path.c_str());
  if (kind == "fifo") ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  else if (kind == "socket") ASSERT_TRUE(makesocket(path));
  else ASSERT_EQ(symlink(kind.c_str(), path.c_str()), 0);  // a device path
}

const char* const kinds[] = {"fifo", "socket", "/dev/zero", "/dev/null"};

// A record file that is not a regular file: status 12 at its Open, exit 90.
TEST(SpecialFiles, RecordFileIsNotFound) {
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    testcommon::TempDir dir;
    reltest::buildfiles(dir.path());
    makespecial(dir.file("qorpnqa2.dat"), kind);
    auto r = reltest::runbatch(dir.path(), questreport, 10000);
    ASSERT_FALSE(r.timedout) << "blocked";
    EXPECT_EQ(r.status, 90) << r.err;
    EXPECT_EQ(reltest::lastlog(dir.path()), "BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqa2.dat\"");
  }
}

// rfutil stat on a FIFO ends with a message instead of waiting for a writer.
TEST(SpecialFiles, RfutilStatOnAFifoEnds) {
  testcommon::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("x.dat").c_str(), 0644), 0);
  auto r = testcommon::runprocess({RODAZIR_BIN_DIR "/rfutil", "stat", "x.dat"}, dir.path(), "", {}, 10000);
  ASSERT_FALSE(r.timedout) << "blocked";
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("12"), std::string::npos) << r.err;
}

// An option file that is not a regular file is left unread: the report runs
// with the defaults, in full.
TEST(SpecialFiles, OptionFileIsIgnored) {
  testcommon::TempDir plain;
  reltest::buildfiles(plain.path());
  ASSERT_EQ(reltest::runbatch(plain.path(), questreport).status, 0);
  std::string full = plain.read("rep.txt");
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    testcommon::TempDir dir;
    reltest::buildfiles(dir.path());
    makespecial(dir.file("tqsvorex.msg"), kind);
    auto r = reltest::runbatch(dir.path(), questreport, 10000);
    ASSERT_FALSE(r.timedout) << "blocked or spinning";
    EXPECT_EQ(r.status, 0) << r.err;
    std::string rep = dir.read("rep.txt");
    ASSERT_EQ(rep.size(), full.size());
    EXPECT_EQ(rep.substr(rep.find('\n')), full.substr(full.find('\n')));
  }
}

// The fatal path with an error log that cannot be used: a special file or a
// symbolic link (to a file that exists, and to one that does not). The run
// still ends with 90, the entry goes to standard error, the link's target is
// not written or made.
TEST(SpecialFiles, UnusableErrorLogGivesTheEntryOnStandardError) {
  struct Case {
    const char* label;
    std::function<void(testcommon::TempDir&)> plant;
  };
  const Case cases[] = {
      {"fifo", [](auto& d) { makespecial(d.file("RODODI.OUT"), "fifo"); }},
      {"dev_null_link", [](auto& d) { makespecial(d.file("RODODI.OUT"), "/dev/null"); }},
      {"link_to_a_file",
       [](auto& d) {
         d.write("victim", "keep me\n");
         ASSERT_EQ(symlink(d.file("victim").c_str(), d.file("RODODI.OUT").c_str()), 0);
       }},
      {"dangling_link", [](auto& d) { ASSERT_EQ(symlink(d.file("made").c_str(), d.file("RODODI.OUT").c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testcommon::TempDir dir;
    reltest::buildfiles(dir.path());
    ASSERT_EQ(unlink(dir.file("qorpnqt2.dat").c_str()), 0);
    c.plant(dir);
    reltest::Snapshot before = reltest::snapshot(dir.path());
    auto r = reltest::runbatch(dir.path(), questreport, 10000);
    ASSERT_FALSE(r.timedout) << "blocked";
    EXPECT_EQ(r.status, 90);
    EXPECT_NE(r.err.find("(Can't open RODODI.OUT)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rodazir: RODODI.OUT cannot be written; the entry:\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" BTRIEVE OPEN ERROR 12 ON FILE \"qorpnqt2.dat\"\n"), std::string::npos) << r.err;
    EXPECT_EQ(reltest::differences(before, reltest::without(reltest::snapshot(dir.path()), {"rep.txt"})), "");
    EXPECT_NE(access(dir.file("made").c_str(), F_OK), 0) << "the dangling link's target was made";
  }
}

// The error log as the report file, by its name, another path or a link: the
// report file is refused as a record file is (exit 1, the reason on standard
// error) and the log keeps its entries.
TEST(SpecialFiles, ErrorLogIsRefusedAsTheReportFile) {
  const char* const names[] = {"RODODI.OUT", "./RODODI.OUT", "sub/../RODODI.OUT", "link.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    testcommon::TempDir dir;
    reltest::buildfiles(dir.path());
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("RODODI.OUT", "\r\n12/01/2026 10:00:00 AN EARLIER ENTRY\r\n");
    ASSERT_EQ(symlink("RODODI.OUT", dir.file("link.txt").c_str()), 0);
    reltest::Snapshot before = reltest::snapshot(dir.path());
    auto r = reltest::runbatch(dir.path(), {"/q", "CLUB", "SURVEY", "/f", name}, 10000);
    ASSERT_FALSE(r.timedout);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("it is the error log"), std::string::npos) << r.err;
    EXPECT_EQ(reltest::differences(before, reltest::snapshot(dir.path())), "");
  }
  // Not there yet: still refused by its name here, and not made.
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  auto r = reltest::runbatch(dir.path(), {"/q", "CLUB", "SURVEY", "/f", "./RODODI.OUT"}, 10000);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("it is the error log"), std::string::npos) << r.err;
  EXPECT_NE(access(dir.file("RODODI.OUT").c_str(), F_OK), 0);
}

// A name after /f that starts with a slash begins another section, so no
// name is left: exit 1 saying so, and nothing is written anywhere.
TEST(SpecialFiles, NoNameAfterTheFileSwitchIsSaidSo) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  reltest::Snapshot before = reltest::snapshot(dir.path());
  const std::string full = dir.file("sub/rep.txt");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/q", "CLUB", "SURVEY", "/f", full}, {"/q", "CLUB", "SURVEY", "/f"}}) {
    auto r = reltest::runbatch(dir.path(), args, 10000);
    ASSERT_FALSE(r.timedout);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("rodazir: cannot write the report: no file name after /f ("), std::string::npos) << r.err;
    EXPECT_EQ(reltest::differences(before, reltest::snapshot(dir.path())), "");
  }
}

// A FIFO as the report file with nobody reading it: refused at once rather
// than waited on.
TEST(SpecialFiles, ReportFifoWithoutReaderIsRefused) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  ASSERT_EQ(mkfifo(dir.file("rep.txt").c_str(), 0644), 0);
  auto r = reltest::runbatch(dir.path(), questreport, 10000);
  ASSERT_FALSE(r.timedout) << "blocked";
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
}

// An option file far larger than any the board writes (a sparse 8 GiB one)
// is not read to its end: the run ends at once through the fatal path,
// naming it.
TEST(SpecialFiles, AnOptionFileAboveTheBoundEndsTheRunNamingIt) {
  testcommon::TempDir dir;
  reltest::buildfiles(dir.path());
  dir.write("tqsvorex.msg", "CRT {Mono}\n");
  ASSERT_EQ(truncate(dir.file("tqsvorex.msg").c_str(), off_t(8) << 30), 0);
  auto r = reltest::runbatch(dir.path(), questreport, 20000);
  ASSERT_FALSE(r.timedout) << "read to its end";
  EXPECT_EQ(r.status, 90) << r.err;
  EXPECT_NE(reltest::lastlog(dir.path()).find("\"tqsvorex.msg\" is larger than"), std::string::npos)
      << reltest::lastlog(dir.path());
}

}  // namespace
