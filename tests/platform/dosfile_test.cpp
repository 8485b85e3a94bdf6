// DOS text streams on real files: CR LF line ends, bytes otherwise unchanged.
#include "platform/dosfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/common/tempdir.h"

namespace {

using testcommon::TempDir;

struct WriteCase {
  const char* mode;
  std::string before;  // file content before (empty: no file)
  std::string written;
  std::string stored;
};

// Modes without a letter for text or binary count as text. Each LF gets a CR even where one
// already stands before it, so a written "\r\n" is stored as "\r\r\n"; 0x1A is stored like any
// other byte.
TEST(DosFopen, WritesLineFeedsAsCrLfInTextModes) {
  const WriteCase cases[] = {
      {"wt", "", "a\nb\n", "a\r\nb\r\n"},
      {"w", "", "x\n\n", "x\r\n\r\n"},
      {"wt", "old contents\r\n", "new\n", "new\r\n"},
      {"at", "old\r\n", "new\n", "old\r\nnew\r\n"},
      {"a", "", "one\n", "one\r\n"},
      {"wt", "", "\x82\xC9\xCD\xBB\x1A\r\n", "\x82\xC9\xCD\xBB\x1A\r\r\n"},
      {"wt", "", "no line end", "no line end"},
      {"wb", "", "a\nb\n", "a\nb\n"},
      {"ab", "x\n", "y\n", "x\ny\n"},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so that a case with an empty before really starts without the
    // file.
    TempDir dir;
    if (!c.before.empty()) dir.write("f.txt", c.before);
    FILE* f = dosfopen(dir.file("f.txt").c_str(), c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    // fwrite must report the caller's bytes, not the stored ones: "a\nb\n" counts as 4 though it
    // takes 6 bytes on disk.
    EXPECT_EQ(fwrite(c.written.data(), 1, c.written.size(), f), c.written.size());
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(dir.read("f.txt"), c.stored) << c.mode << " " << c.written;
  }
}

TEST(DosFopen, FlushPutsTheLinesOnDisk) {
  TempDir dir;
  FILE* f = dosfopen(dir.file("r.txt").c_str(), "wt");
  ASSERT_NE(f, nullptr);
  fprintf(f, "report line %d\n", 1);
  ASSERT_EQ(fflush(f), 0);
  // Read while the stream is still open, so the line can only have got there through fflush. The
  // later text must follow it without repeating it.
  EXPECT_EQ(dir.read("r.txt"), "report line 1\r\n");
  fprintf(f, "line 2\n");
  fclose(f);
  EXPECT_EQ(dir.read("r.txt"), "report line 1\r\nline 2\r\n");
}

TEST(DosFopen, ManyLinesAcrossBufferBoundaries) {
  TempDir dir;
  FILE* f = dosfopen(dir.file("big.txt").c_str(), "wt");
  ASSERT_NE(f, nullptr);
  std::string expected;
  // Each line is 5 bytes written and 6 stored, 30000 bytes on disk in all, so line ends fall at
  // many different places relative to a buffer's edge.
  for (int i = 0; i < 5000; i++) {
    fprintf(f, "%04d\n", i);
    char line[16];
    snprintf(line, sizeof line, "%04d\r\n", i);
    expected += line;
  }
  fclose(f);
  EXPECT_EQ(dir.read("big.txt"), expected);
}

TEST(DosFopen, ReadingTextTurnsCrLfIntoLfAndStopsAtCtrlZ) {
  TempDir dir;
  // The 4095 filler bytes put the CR at offset 4095 and its LF at 4096, so the pair straddles a
  // 4096-byte boundary and must still become one LF. The CR between A and B has no LF after it and
  // stays.
  std::string raw = std::string(4095, 'x') + "\r\nA\rB\r\n\x1A" + "after the mark";
  dir.write("in.txt", raw);
  FILE* f = dosfopen(dir.file("in.txt").c_str(), "rt");
  ASSERT_NE(f, nullptr);
  std::string got;
  int c;
  while ((c = fgetc(f)) != EOF) got += static_cast<char>(c);
  // The mark is the end of the file, not an error, and stays the end.
  EXPECT_TRUE(feof(f));
  EXPECT_FALSE(ferror(f));
  // clearerr drops the end-of-file flag, so the next fgetc has to ask the stream again; it must
  // not run on into the bytes after the mark.
  clearerr(f);
  EXPECT_EQ(fgetc(f), EOF);
  EXPECT_TRUE(feof(f));
  EXPECT_FALSE(ferror(f));
  fclose(f);
  EXPECT_EQ(got, std::string(4095, 'x') + "\nA\rB\n");
}

TEST(DosFopen, ReadingBinaryKeepsEveryByte) {
  TempDir dir;
  // The literal is split because c is a hex digit and would otherwise be taken into the \x1A
  // escape.
  dir.write("in.bin", "a\r\nb\x1A" "c");
  FILE* f = dosfopen(dir.file("in.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 6u);
  fclose(f);
  EXPECT_EQ(std::string(buf, 6), "a\r\nb\x1A" "c");
}

TEST(DosFopen, MissingDirectoryOrFileGivesNull) {
  TempDir dir;
  // Cleared first so that ENOENT can only come from the call below.
  errno = 0;
  EXPECT_EQ(dosfopen(dir.file("no/such/dir/x.txt").c_str(), "wt"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(dosfopen(dir.file("absent.txt").c_str(), "rt"), nullptr);
  EXPECT_EQ(dosfopen(dir.file("x.txt").c_str(), "q"), nullptr);
}

// The whole name has to match: an extension, a second colon or a leading character makes it an
// ordinary name, and a null pointer gives 0.
TEST(IsPrinter, OnlyPrnInAnyCaseWithOptionalColon) {
  struct Case {
    const char* name;
    int yes;
  };
  constexpr Case cases[] = {{"PRN", 1}, {"prn", 1}, {"Prn:", 1}, {"PRN.TXT", 0}, {"PRNX", 0},
                            {"", 0},    {"LPT1", 0}, {"PR", 0},  {"PRN::", 0},   {"xPRN", 0}};
  for (const auto& c : cases) EXPECT_EQ(isprinter(c.name), c.yes) << c.name;
  EXPECT_EQ(isprinter(nullptr), 0);
}

}  // namespace
