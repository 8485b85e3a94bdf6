// Recognising the file forms from their first bytes, and how read() answers
// files that are missing or not legacy files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "recmgr/legacy/legacy.h"
#include "tests/common/tempdir.h"
#include "tests/legacy/fixtures.h"

namespace {

// Sixteen head bytes from a prefix, the rest zero.
std::string head(std::string prefix) {
  // Pads a shorter prefix with NUL bytes and would cut a longer one, so the result is always 16
  // bytes. "SQLite format 3" has 15 characters, so its added NUL is the sixteenth.
  prefix.resize(16, '\0');
  return prefix;
}

// Head bytes with the given first four bytes, format byte 7 and page size.
std::string fcrhead(const std::string& first4, uint8_t byte7, uint16_t ps) {
  std::string h = head(first4);
  h[7] = static_cast<char>(byte7);
  // Low byte first: page size 512 (0x0200) puts 0x00 at offset 8 and 0x02 at offset 9.
  h[8] = static_cast<char>(ps & 0xFF), h[9] = static_cast<char>(ps >> 8);
  return h;
}

struct FormCase {
  const char* name;
  std::string bytes;
  int want;
};

TEST(LegacyFormat, TellsTheFormsApart) {
  const std::string zero4(4, '\0');
  const std::string fc = std::string("FC") + std::string(2, '\0');
  // Rows sit on both sides of each limit: levels 3 to 5 pass while 2 and 6 fail, and 8192 fails
  // although it is a power of two. The literal in "FC with junk" ends at its NUL, so three
  // characters are passed and head() pads the fourth.
  const FormCase cases[] = {
      {"sqlite", head(std::string("SQLite format 3") + '\0'), recmgr::formours},
      {"sqlite without NUL", head("SQLite format 3x"), recmgr::formunknown},
      {"pre-6 level 3", fcrhead(zero4, 3, 512), recmgr::formpre6},
      {"pre-6 level 4", fcrhead(zero4, 4, 1024), recmgr::formpre6},
      {"pre-6 level 5", fcrhead(zero4, 5, 4096), recmgr::formpre6},
      {"pre-6 level 6", fcrhead(zero4, 6, 512), recmgr::formunknown},
      {"pre-6 level 2", fcrhead(zero4, 2, 512), recmgr::formunknown},
      {"pre-6 odd page size", fcrhead(zero4, 4, 600), recmgr::formunknown},
      {"pre-6 page size 8192", fcrhead(zero4, 4, 8192), recmgr::formunknown},
      {"6.x", fcrhead(fc, 0, 2048), recmgr::formv6},
      {"6.x page size 0", fcrhead(fc, 0, 0), recmgr::formunknown},
      {"FC with junk", fcrhead("FC\x01\x00", 0, 512), recmgr::formunknown},
      {"text", head("record=8 variable=y"), recmgr::formunknown},
      {"all zero", head(""), recmgr::formunknown},
  };
  for (const FormCase& c : cases)
    EXPECT_EQ(legacy::format(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.want) << c.name;
}

TEST(LegacyFormat, ShortHeadsAreUnknown) {
  std::string h = fcrhead(std::string(4, '\0'), 4, 512);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(h.data());
  // The page size ends at offset 9, so nine bytes cut off its high byte and ten are the shortest
  // head that can be recognised.
  EXPECT_EQ(legacy::format(p, 9), recmgr::formunknown);
  EXPECT_EQ(legacy::format(p, 10), recmgr::formpre6);
  EXPECT_EQ(legacy::format(nullptr, 16), recmgr::formunknown);
  std::string sq = head(std::string("SQLite format 3") + '\0');
  // Fifteen bytes hold all the text but not the closing NUL, which is part of the match.
  EXPECT_EQ(legacy::format(reinterpret_cast<const uint8_t*>(sq.data()), 15), recmgr::formunknown);
}

TEST(LegacyRead, MissingAndForeignFiles) {
  testcommon::TempDir dir;
  legacy::File f;
  std::string why;
  EXPECT_EQ(legacy::read(dir.file("NONE.DAT").c_str(), f, why), recmgr::stnofile);
  EXPECT_NE(why.find("NONE.DAT"), std::string::npos) << why;
  // The path exists but is a directory, which POSIX lets a program open for reading, so a
  // successful open alone must not count as a file.
  EXPECT_EQ(legacy::read(dir.path().c_str(), f, why), recmgr::stnofile);
  std::string sq = dir.write("OURS.DAT", head(std::string("SQLite format 3") + '\0') + std::string(100, 'x'));
  EXPECT_EQ(legacy::read(sq.c_str(), f, why), recmgr::stnotours);
  EXPECT_NE(why.find("own form"), std::string::npos) << why;
  std::string txt = dir.write("TEXT.DAT", "hello, this is no record file at all\r\n");
  EXPECT_EQ(legacy::read(txt.c_str(), f, why), recmgr::stnotours);
  // An empty file exists but has no head bytes, so the answer is stnotours, not stnofile.
  std::string empty = dir.write("EMPTY.DAT", "");
  EXPECT_EQ(legacy::read(empty.c_str(), f, why), recmgr::stnotours);
}

TEST(LegacyRead, UnreadableFileGivesPermissionStatus) {
  // Root bypasses the mode bits, so the read would not be refused.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  testcommon::TempDir dir;
  // The content is a well-formed pre-6 file, which leaves the permissions as the reason for the
  // failure.
  legacygen::Plan s = legacytest::sampleplan(5, 512, false, 4);
  std::string path = dir.write("LOCKED.DAT", legacygen::build(s).bytes);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  legacy::File f;
  std::string why;
  EXPECT_EQ(legacy::read(path.c_str(), f, why), recmgr::stpermission);
}

}  // namespace
