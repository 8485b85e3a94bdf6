// The lists behind the dialogs, built from real record files: the type lists
// in name order without hidden or other-type entries, the user's list in
// completion order, the entry texts, and the lookups from an index back to
// the records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/batch.h"
#include "app/dialogs.h"
#include "platform/headless.h"
#include "recfile/recfile.h"
#include "tests/app/interactive_fixture.h"
#include "tests/common/tempdir.h"
#include "tools/pqdata/pqdata.h"

namespace {

class InteractiveLists : public ::testing::Test {
 protected:
  testcommon::TempDir dir;
  std::string oldcwd;

  static void SetUpTestSuite() { platform::startheadless(); }

  // Writes the data set and opens its files as the program does.
  void open(const pqdata::DataSet& data) {
    pqdata::build(dir.path(), data);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldcwd = cwd;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    openall();
  }

  void TearDown() override {
    freechoices();
    closeall();
    for (void* buf : {(void*)comprec, (void*)defrec, (void*)questrec, (void*)ansrec}) free(buf);
    comprec = nullptr, defrec = nullptr, questrec = nullptr, ansrec = nullptr;
    if (!oldcwd.empty()) {
      EXPECT_EQ(chdir(oldcwd.c_str()), 0);
    }
  }

  // Sets the dialogs' User-ID text as the entry leaves it.
  static void setuid(const char* uid) {
    memset(uidtext, 0, uidsize);
    strcpy(uidtext, uid);
  }

  // The entries of the current list, each checked for its 26-byte form.
  static std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (int16_t i = 0; i < choices.count; i++) {
      const char* e = choices.items[i];
      EXPECT_EQ(e, choices.texts + 26 * i);
      EXPECT_EQ(strlen(e), 25u) << "entry " << i;
      EXPECT_EQ(e[0], ' ');
      out.push_back(std::string(e, strnlen(e, 25)));
    }
    EXPECT_EQ(choices.items[choices.count], nullptr);
    return out;
  }

  // A name padded as a list entry shows it.
  static std::string entry(const std::string& name) {
    std::string e = " " + name.substr(0, 24);
    return e + std::string(25 - e.size(), ' ');
  }
};

// Polls in name order; the hidden one and the questionnaires left out.
TEST_F(InteractiveLists, PollsInNameOrder) {
  open(interactive_fixture::standard());
  ASSERT_EQ(listtype(1), 1);
  EXPECT_EQ(choices.count, 2);
  EXPECT_EQ(entries(), (std::vector<std::string>{entry("APPLE POLL"), entry("ZEBRA POLL")}));
}

// Questionnaires in name order; a 25-character name is cut to 24.
TEST_F(InteractiveLists, QuestionnairesInNameOrderLongNameCut) {
  open(interactive_fixture::standard());
  ASSERT_EQ(listtype(2), 1);
  std::vector<std::string> got = entries();
  EXPECT_EQ(got, (std::vector<std::string>{" ABCDEFGHIJKLMNOPQRSTUVWX", entry("ALPHA QUEST"),
                                           entry("MIDDLE QUEST")}));
}

// No visible definition of the type: no list.
TEST_F(InteractiveLists, NoVisibleTypeNoList) {
  open(interactive_fixture::pollsonly());
  EXPECT_EQ(listtype(2), 0);
  EXPECT_EQ(choices.count, 0);
  EXPECT_EQ(choices.items, nullptr);
  ASSERT_EQ(listtype(1), 1);
  EXPECT_EQ(entries(), (std::vector<std::string>{entry("ONLY POLL")}));
}

// The user's list: both types in completion order, the hidden one left out.
TEST_F(InteractiveLists, UserListCompletionOrderWithoutHidden) {
  open(interactive_fixture::standard());
  setuid("John Doe");
  ASSERT_EQ(listtaken(), 1);
  EXPECT_EQ(entries(), (std::vector<std::string>{entry("ZEBRA POLL"), entry("ALPHA QUEST")}));
}

// A user with only a hidden completion, or none at all, gets no list.
TEST_F(InteractiveLists, UserWithoutVisibleCompletionNoList) {
  open(interactive_fixture::standard());
  for (const char* uid : {"Hidden Hal", "Nobody", "John"}) {
    setuid(uid);
    EXPECT_EQ(listtaken(), 0) << uid;
    EXPECT_EQ(choices.count, 0) << uid;
  }
}

// findtaken leaves the chosen completion and its definition in the buffers,
// counting only the visible entries.
TEST_F(InteractiveLists, FindTakenSkipsHidden) {
  open(interactive_fixture::standard());
  setuid("John Doe");
  findtaken(1);
  EXPECT_STREQ(comprec->uid, "John Doe");
  EXPECT_STREQ(comprec->name, "ALPHA QUEST");
  EXPECT_STREQ(defrec->name, "ALPHA QUEST");
  EXPECT_EQ(defrec->type, 2);
  findtaken(0);
  EXPECT_STREQ(comprec->name, "ZEBRA POLL");
  EXPECT_STREQ(defrec->name, "ZEBRA POLL");
}

// findtype leaves the i-th visible definition of the type in the buffer.
TEST_F(InteractiveLists, FindTypeByIndex) {
  open(interactive_fixture::standard());
  struct Case {
    int16_t index, type;
    const char* name;
  } cases[] = {{0, 1, "APPLE POLL"}, {1, 1, "ZEBRA POLL"}, {0, 2, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
               {1, 2, "ALPHA QUEST"}, {2, 2, "MIDDLE QUEST"}};
  for (const Case& c : cases) {
    findtype(c.index, c.type);
    EXPECT_STREQ(defrec->name, c.name) << c.index << "/" << c.type;
    EXPECT_EQ(defrec->type, c.type);
    EXPECT_EQ(ishidden(defrec), 0);
  }
}

// The lookups leave the current record file as they found it.
TEST_F(InteractiveLists, CurrentFileKept) {
  open(interactive_fixture::standard());
  RecFile* current = rfcur;
  setuid("John Doe");
  listtaken();
  freechoices();
  listtype(1);
  findtaken(1);
  findtype(1, 2);
  EXPECT_EQ(rfcur, current);
}

// More visible definitions than one list block holds: the list stops at
// its limit instead of running past its blocks.
TEST_F(InteractiveLists, ListStopsAtItsLimit) {
  pqdata::DataSet data;
  for (int i = 0; i < maxchoices + 30; i++) {
    char name[26];
    snprintf(name, sizeof name, "POLL %05d", i);
    data.definitions.push_back({name, 1, false});
  }
  open(data);
  ASSERT_EQ(listtype(1), 1);
  ASSERT_EQ(choices.count, maxchoices);
  EXPECT_STREQ(choices.items[0], entry("POLL 00000").c_str());
  EXPECT_STREQ(choices.items[maxchoices - 1], entry("POLL 02519").c_str());
  EXPECT_EQ(choices.items[maxchoices], nullptr);
}

// Users with as many visible completions as one list block holds, and one
// more: the list stops at its limit instead of running past its blocks.
TEST_F(InteractiveLists, ListOfCompletionsStopsAtItsLimit) {
  pqdata::DataSet data;
  for (int i = 0; i <= maxchoices; i++) {
    char name[26];
    snprintf(name, sizeof name, "POLL %05d", i);
    data.definitions.push_back({name, 1, false});
    if (i < maxchoices) data.completions.push_back({"Ann Full", name});
    data.completions.push_back({"Bob Over", name});
  }
  open(data);
  for (const char* uid : {"Ann Full", "Bob Over"}) {
    setuid(uid);
    ASSERT_EQ(listtaken(), 1) << uid;
    ASSERT_EQ(choices.count, maxchoices) << uid;
    EXPECT_STREQ(choices.items[0], entry("POLL 00000").c_str()) << uid;
    EXPECT_STREQ(choices.items[maxchoices - 1], entry("POLL 02519").c_str()) << uid;
    EXPECT_EQ(choices.items[maxchoices], nullptr) << uid;
    freechoices();
  }
}

}  // namespace
