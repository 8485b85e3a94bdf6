// Batch reports at the limits of the record layouts: 100 question numbers,
// the longest question and answer texts, texts that fill their fields.
#include <gtest/gtest.h>

#include "tests/app/batch_fixture.h"

namespace {

using batchtest::DataDir;
using testcommon::readfile;

// A questionnaire with questions 0 to 100 and one user's answers to 0 and 100.
pqdata::DataSet longform() {
  // There are 101 questions, one more than a report covers. Each text carries its own number, so
  // the output shows which record was printed.
  pqdata::DataSet d;
  d.definitions = {{"LONG FORM", 2, false}};
  for (int16_t n = 0; n <= 100; n++)
    d.questions.push_back({"LONG FORM", n, 1, {}, "Q" + std::to_string(n)});
  d.answers = {{"LONG FORM", "Ann", 0, "first"}, {"LONG FORM", "Ann", 100, "beyond"}};
  d.completions = {{"Ann", "LONG FORM"}};
  return d;
}

TEST(BatchLimits, QuestionNumbersStopAtNinetyNine) {
  DataDir d(longform());
  ASSERT_EQ(d.run({"/q", "long", "form", "/f", "q.txt"}).status, 0);
  std::string q = readfile(d.file("q.txt"));
  // Labels count from one while record numbers count from zero, so question 99 appears as #100 and
  // is the last. A question 100 would show as "#101" with the text "Q100", and neither may occur.
  EXPECT_NE(q.find("\r\nQuestion #100:\r\nQ99\r\n"), std::string::npos);
  EXPECT_EQ(q.find("Q100"), std::string::npos);
  EXPECT_NE(q.find("Question #1: first\r\n"), std::string::npos);
  EXPECT_EQ(q.find("beyond"), std::string::npos);
  EXPECT_EQ(q.find("#101"), std::string::npos);

  ASSERT_EQ(d.run({"/u", "ann", "/long", "form", "/f", "u.txt"}).status, 0);
  std::string u = readfile(d.file("u.txt"));
  EXPECT_NE(u.find("Answer for Question #1: first\r\n"), std::string::npos);
  EXPECT_EQ(u.find("beyond"), std::string::npos);
  EXPECT_TRUE(d.recordsunchanged());
}

// Texts that fill their fields: a 1999-character question, a 999-character
// answer, 25-character names, 29-character User-IDs, 64-character choices.
pqdata::DataSet fullfields() {
  pqdata::DataSet d;
  // The User-ID is 10 + 1 + 9 + 1 + 8 = 29 characters long and already capitalised the way normuid
  // leaves a name.
  std::string name(25, 'N'), uid = "Abcdefghij Klmnopqrs Tuvwxyza";
  std::string question(1999, 'q'), answer(999, 'a'), choice(64, 'c');
  // The carriage return takes one of the 1999 places and leaves 1000 characters before it and 998
  // after it.
  question[1000] = '\r';
  d.definitions = {{name, 1, false}};
  d.questions = {{name, 0, 4, {choice, "B"}, question}, {name, 1, 1, {}, "plain"}};
  d.answers = {{name, uid, 0, answer}, {name, uid, 1, answer}};
  d.completions = {{uid, name}};
  // One vote and two votes give the 3 responses and the 33.3% for choice A that the test looks
  // for.
  d.tallies = {{name, {{0, {1, 2}}}}};
  return d;
}

TEST(BatchLimits, FullFieldsAreWrittenWhole) {
  DataDir d(fullfields());
  std::string name(25, 'N');
  ASSERT_EQ(d.run({"/p", name, "/f", "p.txt"}).status, 0);
  std::string p = readfile(d.file("p.txt"));
  // The stored carriage return comes out as CR LF, so the written text is one byte longer than the
  // record's.
  std::string qtext = std::string(1000, 'q') + "\r\n" + std::string(998, 'q');
  EXPECT_NE(p.find("Report for Poll '" + name + "':"), std::string::npos);
  EXPECT_NE(p.find("\r\nQuestion #1 (3 responses):\r\n" + qtext + "\r\n"), std::string::npos);
  // The choice text is cut to 35 characters.
  EXPECT_NE(p.find("A ... " + std::string(35, 'c') + " ( 33.3%) "), std::string::npos);

  ASSERT_EQ(d.run({"/q", name, "/f", "q.txt"}).status, 0);
  std::string q = readfile(d.file("q.txt"));
  EXPECT_NE(q.find("Question #1: " + std::string(999, 'a') + "\r\n"), std::string::npos);
  EXPECT_NE(q.find("Question #2: " + std::string(999, 'a') + "\r\n"), std::string::npos);

  // The three words are joined with single blanks into the full 29-character User-ID, so none may
  // be dropped for length.
  ASSERT_EQ(d.run({"/u", "Abcdefghij", "Klmnopqrs", "Tuvwxyza", "/" + name, "/f", "u.txt"}).status, 0);
  std::string u = readfile(d.file("u.txt"));
  EXPECT_NE(u.find("User Report for \"Abcdefghij Klmnopqrs Tuvwxyza\", Poll " + name + ":"),
            std::string::npos);
  EXPECT_NE(u.find("Answer for Question #2: " + std::string(999, 'a') + "\r\n"), std::string::npos);
  EXPECT_TRUE(d.recordsunchanged());
}

}  // namespace

namespace {

TEST(BatchLimits, NamesTypedInUtf8AreLookedUpInCp437) {
  pqdata::DataSet data;
  // The names hold CP437 bytes. The literal breaks after \x8E because the C that follows would
  // count as a hex digit.
  data.definitions = {{"CAF\x90 \x8E" "CLAIR", 1, false}};  // CAFÉ ÄCLAIR
  data.questions = {{"CAF\x90 \x8E" "CLAIR", 0, 4, {"Oui \x82t\x82"}, "\x9C price?"}};
  data.tallies = {{"CAF\x90 \x8E" "CLAIR", {{0, {2}}}}};
  DataDir d(data);
  // The arguments are UTF-8, where the accented letters take two bytes each, and "clair" is in
  // lower case. The lookup succeeds only after conversion to CP437 and upper case.
  auto r = d.run({"/p", "CAFÉ", "Äclair", "/f", "r.txt"}, {"LANG=C.UTF-8"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = readfile(d.file("r.txt"));
  // The report file keeps the CP437 bytes of the records; it is not converted back to the UTF-8 of
  // the command line.
  EXPECT_NE(text.find("Report for Poll 'CAF\x90 \x8E" "CLAIR':\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\x9C price?\r\n"), std::string::npos);
  EXPECT_NE(text.find("A ... Oui \x82t\x82"), std::string::npos);
}

}  // namespace
