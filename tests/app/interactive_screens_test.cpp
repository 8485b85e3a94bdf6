// Interactive use on a real terminal: the main menu, the User-ID entry and
// its notice, the lists, the user report with its paging prompt, and where
// ESC leads at each of these steps.
#include <gtest/gtest.h>

#include "tests/app/interactive_session.h"

namespace {

using interactive_fixture::Session;

class InteractiveScreens : public Session {};

// The main menu explodes over the screen found at start; ESC ends the
// program with that screen back and the files untouched.
TEST_F(InteractiveScreens, MainMenuOverStartScreenEscEnds) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  expectmenu();
  expectat(18, 6, "This utility will allow you to create reports");
  expectat(18, 7, "based on User-ID or Poll and Questionnaire");
  expectat(19, 10, " Use ");
  std::string screen = tmux.capture();
  for (int r : {0, 1, 2, 3, 19, 20, 21, 22, 23, 24})
    EXPECT_EQ(interactive_fixture::at(screen, 0, r, 80), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(screen.find(interactive_fixture::startmarker), std::string::npos);
  key("Escape");
  expectend();
}

// User-ID typed in lower case, the user's list, the screen destination and
// the user report with one paging prompt; then the menu again over the
// restored start screen.
TEST_F(InteractiveScreens, UserReportPagesThenMenuAgain) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  key("Enter");
  expectat(20, 10, " Enter User-ID  ");
  expectat(21, 12, "User-ID:");
  type("pager pat");
  key("Enter");
  expectat(20, 6, " Select a Poll or Questionnaire ");
  expectat(25, 10, " MIDDLE QUEST");
  key("Enter");
  expectat(21, 9, "Where would you like to place the");
  expectat(51, 16, "1");
  key("Enter");
  expectat(2, 1, "Polls and Questionnaires User Report for \"Pager Pat\"");
  expectat(18, 23, "<< Hit Any Key to Continue or ESC to abort >>");
  std::string page = tmux.capture();
  EXPECT_NE(page.find("Answer for Question #19: Answer 19"), std::string::npos) << page;
  EXPECT_EQ(page.find("Answer for Question #20"), std::string::npos) << page;
  key("Space");
  ASSERT_TRUE(tmux.waitfor("Press RETURN to continue.")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Answer for Question #20: Answer 20"), std::string::npos);
  key("x");
  expectmenu();
  EXPECT_EQ(tmux.capture().find("User Report"), std::string::npos);
  key("Escape");
  expectend();
}

// The user's list holds polls and questionnaires in completion order and
// leaves out the hidden one; ESC there leads back to the main menu.
TEST_F(InteractiveScreens, UserListCompletionOrderWithoutHidden) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  key("Enter");
  expectat(20, 10, " Enter User-ID  ");
  type("JOHN DOE");
  key("Enter");
  expectat(25, 10, " ZEBRA POLL");
  expectat(25, 11, " ALPHA QUEST");
  expectat(25, 12, std::string(30, ' '));
  EXPECT_EQ(tmux.capture().find("HIDDEN"), std::string::npos);
  key("Escape");
  expectmenu();
  key("Escape");
  expectend();
}

// ESC in the User-ID field goes back to the main menu.
TEST_F(InteractiveScreens, EscInUserIdFieldBackToMenu) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  key("Enter");
  expectat(20, 10, " Enter User-ID  ");
  type("john");
  key("Escape");
  ASSERT_TRUE(tmux.waitgone("Enter User-ID")) << tmux.capture();
  expectmenu();
  key("Escape");
  expectend();
}

// A user whose only completion is hidden, and an unknown user, get the
// not-completed notice; a key there asks again, ESC leads to the menu.
TEST_F(InteractiveScreens, NotCompletedNoticeKeyAsksAgainEscToMenu) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  key("Enter");
  type("hidden hal");
  key("Enter");
  expectat(20, 15, "The User-ID you have given has not");
  expectat(20, 16, "completed any Polls or Questionnaires!");
  expectat(26, 17, " Press any key to continue ");
  key("x");
  ASSERT_TRUE(tmux.waitgone("has not")) << tmux.capture();
  expectat(20, 10, " Enter User-ID  ");
  expectat(30, 12, std::string(29, ' '));
  type("Nobody");
  key("Enter");
  expectat(20, 15, "The User-ID you have given has not");
  key("Escape");
  ASSERT_TRUE(tmux.waitgone("has not")) << tmux.capture();
  expectmenu();
  EXPECT_EQ(tmux.capture().find("Enter User-ID"), std::string::npos);
  key("Escape");
  expectend();
}

// The Polls and Questionnaires lists: name order, no hidden entry, no entry
// of the other type, a 25-character name cut to 24; ESC back to the menu.
TEST_F(InteractiveScreens, TypeListsInNameOrder) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  key("Down");
  key("Enter");
  expectat(20, 6, " Select a Poll ");
  expectat(25, 10, " APPLE POLL");
  expectat(25, 11, " ZEBRA POLL");
  expectat(25, 12, std::string(30, ' '));
  key("Escape");
  expectmenu();
  key("Down");
  key("Down");
  key("Enter");
  expectat(20, 6, " Select a Questionnaire ");
  expectat(25, 10, " ABCDEFGHIJKLMNOPQRSTUVWX ");
  expectat(25, 11, " ALPHA QUEST");
  expectat(25, 12, " MIDDLE QUEST");
  expectat(25, 13, std::string(30, ' '));
  std::string screen = tmux.capture();
  EXPECT_EQ(screen.find("POLL"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("WXY"), std::string::npos) << screen;
  key("Escape");
  expectmenu();
  key("Escape");
  expectend();
}

// Without any visible poll the no-Polls notice shows; a key leads back to
// the menu, ESC ends the program.
TEST_F(InteractiveScreens, NoPollsNoticeKeyToMenuEscEnds) {
  build(interactive_fixture::questsonly());
  ASSERT_TRUE(start());
  key("Down");
  key("Enter");
  expectat(26, 11, "There are no Polls currently");
  expectat(26, 12, "present!");
  expectat(27, 14, " Press any key to continue ");
  key("x");
  ASSERT_TRUE(tmux.waitgone("no Polls")) << tmux.capture();
  expectmenu();
  key("Down");
  key("Enter");
  expectat(26, 11, "There are no Polls currently");
  key("Escape");
  expectend();
}

// Without any visible questionnaire the no-Questionnaires notice shows.
TEST_F(InteractiveScreens, NoQuestionnairesNoticeKeyToMenuEscEnds) {
  build(interactive_fixture::pollsonly());
  ASSERT_TRUE(start());
  key("Down");
  key("Down");
  key("Enter");
  expectat(26, 11, "There are no Questionnaires");
  expectat(26, 12, "currently present!");
  key("Enter");
  ASSERT_TRUE(tmux.waitgone("no Questionnaires")) << tmux.capture();
  expectmenu();
  key("Down");
  key("Enter");
  expectat(20, 6, " Select a Poll ");
  expectat(25, 10, " ONLY POLL");
  key("Escape");
  expectmenu();
  key("Down");
  key("Down");
  key("Enter");
  expectat(26, 11, "There are no Questionnaires");
  key("Escape");
  expectend();
}

// A questionnaire chosen from its list: the questionnaire summary on the
// screen with its answer section and end prompt, then the menu again.
TEST_F(InteractiveScreens, QuestionnaireReportThenMenu) {
  build(interactive_fixture::standard());
  ASSERT_TRUE(start());
  key("Down");
  key("Down");
  key("Enter");
  expectat(25, 11, " ALPHA QUEST");
  key("Down");
  key("Enter");
  expectat(21, 9, "Where would you like to place the");
  key("Enter");
  expectat(2, 1, "Questionnaire Summary Report for Questionnaire \"ALPHA QUEST\"");
  expectat(18, 23, "<< Hit Any Key to Continue or ESC to abort >>");
  EXPECT_NE(tmux.capture().find("Your name?"), std::string::npos);
  key("Space");
  expectat(18, 23, "<<  End of Report Hit Any Key to Continue  >>");
  std::string screen = tmux.capture();
  EXPECT_NE(screen.find("Answers for User-ID \"John Doe\":"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Question #1: John"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Pager Pat"), std::string::npos) << screen;
  key("Space");
  expectmenu();
  key("Escape");
  expectend();
}

}  // namespace
