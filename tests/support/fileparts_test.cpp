// DOS path splitting and the recognition of device names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/devices.h"
#include "tests/common/tempdir.h"
#include "tests/common/cwdguard.h"

namespace {

// One path and the text wanted from each selector. The directory is listed without its drive,
// which the test puts in front for selector 0.
struct PartsCase {
  const char* path;
  const char* dirpart;  // selector 0
  const char* full;     // selector 1
  const char* name;     // selector 2
  const char* ext;      // selector 3
  const char* drive;    // selector 4
};

TEST(SupportFileparts, AllFiveSelectors) {
  // Names are cut to eight characters and extensions to three. ARCHIVE.TAR.GZ splits at its last
  // dot, and the cut name "ARCHIVE." keeps a dot, hence the two in the full name. Both kinds of
  // slash end a directory, and a dot inside a directory name starts no extension. A final "." or
  // ".." belongs to the directory. "PRN:" has no drive, as its colon is not the second character.
  const PartsCase cases[] = {
      {"C:\\A\\REPORT.TEXT", "\\A\\", "REPORT.TEX", "REPORT", "TEX", "C:"},
      {"ARCHIVE.TAR.GZ", "", "ARCHIVE..GZ", "ARCHIVE.", "GZ", ""},
      {"C:\\REPORTS\\LPT1.TXT", "\\REPORTS\\", "LPT1.TXT", "LPT1", "TXT", "C:"},
      {"PRN:", "", "PRN:", "PRN:", "", ""},
      {"report.txt", "", "report.txt", "report", "txt", ""},
      {"/home/u/out.lst", "/home/u/", "out.lst", "out", "lst", ""},
      {"a/b\\c.d", "a/b\\", "c.d", "c", "d", ""},
      {"C:\\REPORTS\\", "\\REPORTS\\", "", "", "", "C:"},
      {"..", "..", "", "", "", ""},
      {"C:..", "..", "", "", "", "C:"},
      {"\\x\\.", "\\x\\.", "", "", "", ""},
      {"NAME.", "", "NAME.", "NAME", "", ""},
      {"  LONGFILENAME.HTML", "", "LONGFILE.HTM", "LONGFILE", "HTM", ""},
      {"D:x.y", "", "x.y", "x", "y", "D:"},
      {"x.dir\\file", "x.dir\\", "file", "file", "", ""},
      {"", "", "", "", "", ""},
  };
  // Selector 0 is the drive followed by the directory column.
  for (const auto& c : cases) {
    // The order must match the selector numbers, which index this array.
    const char* want[5] = {c.dirpart, c.full, c.name, c.ext, c.drive};
    for (int16_t sel = 0; sel < 5; ++sel) {
      char buf[80];
      // The marks make each byte that fileparts leaves alone visible. It is told 70 of the 80
      // bytes, so zeros must run up to byte 69 and byte 70 must keep its mark.
      std::memset(buf, '#', sizeof buf);
      fileparts(sel, c.path, buf, 70);
      std::string expect = want[sel];
      if (sel == 0 && c.drive[0]) expect = std::string(c.drive) + expect;
      EXPECT_EQ(std::string(buf), expect) << '"' << c.path << "\" selector " << sel;
      for (size_t i = std::strlen(buf); i < 70; ++i) ASSERT_EQ(buf[i], 0) << "zero fill";
      EXPECT_EQ(buf[70], '#');
    }
  }
}

TEST(SupportFileparts, OtherSelectorsAndSmallSizes) {
  char buf[8] = "keep";
  // A selector outside 0 to 4 must leave the buffer as it was, not clear it.
  fileparts(5, "C:\\A\\B.C", buf, sizeof buf);
  EXPECT_STREQ(buf, "keep");
  fileparts(-1, "C:\\A\\B.C", buf, sizeof buf);
  EXPECT_STREQ(buf, "keep");
  // Size 6 leaves five characters and the terminator, and the drive counts towards them.
  fileparts(0, "C:\\REPORTS\\X", buf, 6);
  EXPECT_STREQ(buf, "C:\\RE");
  fileparts(1, "REPORT.TXT", buf, 4);
  EXPECT_STREQ(buf, "REP");
}

TEST(SupportFileparts, ConsidersEightyCharactersOnly) {
  // The letters and the backslash take 77 of the eighty characters, so just three of the name are
  // left.
  std::string path(76, 'd');
  path += "\\NAME.TXT";  // the name starts beyond character 80
  char buf[16];
  fileparts(2, path.c_str(), buf, sizeof buf);
  EXPECT_STREQ(buf, "NAM");
}

TEST(SupportDevices, DeviceTableIsTheDosCharacterDevices) {
  EXPECT_EQ(isdevice("REPORT.TXT"), 0);  // builds the table
  EXPECT_EQ(devtable(0), 13);          // NUL twice, then the twelve devices after it
  ASSERT_NE(nuldevice(), nullptr);
  // The name field is blank-padded to eight, so exactly eight bytes are compared and no terminator
  // is relied on.
  EXPECT_EQ(std::string(nuldevice()->name, 8), "NUL     ");
}

TEST(SupportDevices, Isdevice) {
  testcommon::TempDir tmp;
  CwdGuard cwd(tmp.path());
  ASSERT_TRUE(cwd.ok());
  const std::string& dir = tmp.path();
  std::string regular = tmp.write("REPORT.TXT", "x");
  std::string prnpath = tmp.write("prn", "x");  // a regular file called prn is still the device
  std::string fifo = tmp.file("pipe");
  // A FIFO stands for the files that exist but are neither regular nor directories; isdevice must
  // report it without a writer at the other end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  struct Case { std::string name; int device; };
  // A device name counts in either case, behind a directory and with an extension, but not with a
  // colon after it. The whole name must match: AUXILIARY is not AUX, and LPT1234567 is not LPT1.
  // Existing directories count as devices too, so ".." gives 1, while "NOSUCH\.." gives 0.
  const Case cases[] = {
      {"PRN", 1}, {"prn", 1}, {"PRN:", 0}, {"C:\\REPORTS\\LPT1.TXT", 1}, {"/dev/null", 1},
      {dir, 1}, {dir + "/", 1}, {"REPORT.TXT", 0}, {regular, 0}, {fifo, 1}, {prnpath, 1},
      {"nul", 1}, {"Clock$", 1}, {"com4.dat", 1}, {"COM5", 0}, {"LPT1234567.TXT", 0},
      {"AUXILIARY", 0}, {"C:\\NOWHERE\\", 0}, {"..", 1}, {"NOSUCH\\..", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(isdevice(c.name.c_str()), c.device) << c.name;
}

}  // namespace
