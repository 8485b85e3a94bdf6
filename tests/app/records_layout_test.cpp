// Record layouts, type words, key building and the record builder's bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "app/records.h"
#include "tools/pqdata/pqdata.h"

namespace {

// Only 1 gives "Poll"; negative and large values fall to "Questionnaire" as well.
TEST(RecordsTypeword, TableOfTypes) {
  struct Case {
    int type;
    const char* word;
  } cases[] = {{0, "Questionnaire"}, {1, "Poll"}, {2, "Questionnaire"},
               {3, "Questionnaire"}, {-1, "Questionnaire"}, {32767, "Questionnaire"}};
  for (const Case& c : cases) EXPECT_STREQ(typeword(c.type), c.word) << c.type;
}

// 0x104 has 4 as its low byte, so a check that looked at one byte alone would wrongly count it as
// tallied.
TEST(RecordsTallied, TableOfTypes) {
  // Question types whose choices are counted in a tally record: 4, 7 and 8.
  struct Case {
    int type;
    int tallied;
  } cases[] = {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0},  {3, 0},  {4, 1},     {5, 0},
               {6, 0},  {7, 1},  {8, 1}, {9, 0}, {10, 0}, {11, 0}, {0x104, 0}, {32767, 0}};
  for (const Case& c : cases) EXPECT_EQ(istalliedtype(c.type), c.tallied) << c.type;
}

TEST(RecordsHidden, BitZeroOfTheFlags) {
  DefinitionRecord d = pqdata::makedefinition({"X", 1, false});
  EXPECT_EQ(ishidden(&d), 0);
  // 0xFE sets every bit but bit zero and must still read as not hidden; 0x81 below must give
  // exactly 1, whatever the other bits hold.
  d.flags = 0xFE;
  EXPECT_EQ(ishidden(&d), 0);
  d.flags = 0x01;
  EXPECT_EQ(ishidden(&d), 1);
  d.flags = 0x81;
  EXPECT_EQ(ishidden(&d), 1);
}

// The three CRs are replaced one for one, the doubled pair giving two LFs. The LF already at the
// end is not counted.
TEST(RecordsCrToLf, CountsAndReplaces) {
  char text[] = "one\rtwo\r\rthree\n";
  EXPECT_EQ(crtolf(text), 3);
  EXPECT_STREQ(text, "one\ntwo\n\nthree\n");
  char none[] = "plain";
  EXPECT_EQ(crtolf(none), 0);
}

TEST(RecordsKeys, QuestionKeyBytes) {
  QuestionKey k;
  // The 0xAA fill shows that questkey itself writes the zeros after the name, up to byte 25, and
  // does not rely on a cleared key.
  std::memset(&k, 0xAA, sizeof k);
  questkey(&k, "POLL", 0x0102);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&k);
  EXPECT_EQ(std::memcmp(b, "POLL", 4), 0);
  for (int i = 4; i < 26; i++) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[26], 0x02);
  EXPECT_EQ(b[27], 0x01);
}

// The 40-character name is cut to 25 so that byte 25 can hold the terminator. "John Doe" takes
// bytes 26 to 33, zeros follow up to 55, and the number starts at 56.
TEST(RecordsKeys, AnswerKeyCutsAndFills) {
  AnswerKey k;
  std::memset(&k, 0xAA, sizeof k);
  std::string longname(40, 'N');
  answerkey(&k, longname.c_str(), "John Doe", 7);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&k);
  for (int i = 0; i < 25; i++) EXPECT_EQ(b[i], 'N') << i;
  EXPECT_EQ(b[25], 0);
  EXPECT_EQ(std::memcmp(b + 26, "John Doe", 8), 0);
  for (int i = 34; i < 56; i++) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[56], 7);
  EXPECT_EQ(b[57], 0);
}

TEST(RecordsBuilder, DefinitionBytesAtTheirOffsets) {
  DefinitionRecord d = pqdata::makedefinition({"FAVORITE COLOR", 2, true});
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&d);
  EXPECT_EQ(std::memcmp(b, "FAVORITE COLOR\0", 15), 0);
  EXPECT_EQ(b[66], 2);
  EXPECT_EQ(b[67], 0);
  EXPECT_EQ(b[442], 1);
}

TEST(RecordsBuilder, QuestionAndTallyOffsets) {
  QuestionRecord q = pqdata::makequestion({"P", 3, 7, {"Red", "Green"}, "Text"});
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&q);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[28], 7);
  EXPECT_EQ(std::memcmp(b + 30, "Red", 4), 0);
  // Choices sit 65 bytes apart: "Green" starts at 95, and the unused third choice at 160 begins
  // with a zero.
  EXPECT_EQ(std::memcmp(b + 30 + 65, "Green", 6), 0);
  EXPECT_EQ(b[30 + 130], 0);
  EXPECT_EQ(std::memcmp(b + 1120, "Text", 5), 0);

  TallyRecord t = pqdata::maketally({"P", {{2, {5, -1}}}});
  const uint8_t* tb = reinterpret_cast<const uint8_t*>(&t);
  // After 26 bytes of name each question has 32 bytes of two-byte counts, so question 2 starts at
  // 26 + 64 = 90. The 5 is there, and -1 fills 92 and 93 with 0xFF.
  EXPECT_EQ(tb[26 + 32 * 2], 5);
  EXPECT_EQ(tb[26 + 32 * 2 + 2], 0xFF);
  EXPECT_EQ(tb[26 + 32 * 2 + 3], 0xFF);
}

}  // namespace
