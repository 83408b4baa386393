// The close box's question and answer, without a display.
#include "CloseRule.h"

#include <gtest/gtest.h>

namespace CloseRuleTestFile {

namespace {

TEST(CloseRuleTest, WorkInProgressIsAskedAboutBeforeUnsavedFiles) {
  struct Case {
    const char* name;
    CloseFacts facts;
    CloseQuestion expected;
  };
  const Case cases[] = {
      {"nothing found", {}, CloseQuestion::None},
      {"found, not saved", {.FUnsavedFiles = 3}, CloseQuestion::LeaveUnsaved},
      {"scan running", {.FScanning = true, .FUnsavedFiles = 3}, CloseQuestion::StopScan},
      {"save running", {.FSaving = true, .FUnsavedFiles = 3}, CloseQuestion::StopSave},
      {"both threads", {.FScanning = true, .FSaving = true}, CloseQuestion::StopSave},
      {"quit chosen", {.FScanning = true, .FUnsavedFiles = 3, .FQuitChosen = true}, CloseQuestion::None},
  };
  for (const Case& c : cases) EXPECT_EQ(closeQuestion(c.facts), c.expected) << c.name;
}

// A question on the screen follows the facts behind it; when nothing is at
// stake any more it still asks, rather than closing on its own.
TEST(CloseRuleTest, AQuestionAlreadyAskedFollowsTheFactsAndNeverVanishes) {
  struct Case {
    const char* name;
    CloseFacts facts;
    CloseQuestion expected;
    const char* messageKey;
    const char* confirmKey;
  };
  const Case cases[] = {
      {"scan goes on", {.FScanning = true, .FUnsavedFiles = 4}, CloseQuestion::StopScan, "WindowMain.QuitScanMessage",
       "WindowMain.ButtonStopAndQuit"},
      {"scan ended with files", {.FUnsavedFiles = 4}, CloseQuestion::LeaveUnsaved, "WindowMain.QuitUnsavedMessage",
       "WindowMain.ButtonQuit"},
      {"scan ended, nothing found", {}, CloseQuestion::Quit, "WindowMain.QuitMessage", "WindowMain.ButtonQuit"},
      {"save goes on", {.FSaving = true, .FUnsavedFiles = 2}, CloseQuestion::StopSave, "WindowMain.QuitSaveMessage",
       "WindowMain.ButtonStopAndQuit"},
      {"save ended, all saved", {}, CloseQuestion::Quit, "WindowMain.QuitMessage", "WindowMain.ButtonQuit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CloseQuestion question = closeQuestionWhileAsked(c.facts);
    EXPECT_EQ(question, c.expected);
    const CloseQuestionTexts texts = closeQuestionTexts(question);
    EXPECT_STREQ(texts.FMessageKey, c.messageKey);
    EXPECT_STREQ(texts.FConfirmKey, c.confirmKey);
  }
  EXPECT_STREQ(closeQuestionTexts(CloseQuestion::StopScan).FCancelKey, "WindowMain.ButtonGoOn");
  EXPECT_STREQ(closeQuestionTexts(CloseQuestion::LeaveUnsaved).FCancelKey, "WindowMain.ButtonCancel");
}

TEST(CloseRuleTest, OnlyAConfirmingAnswerQuitsAndWorkIsStoppedFirst) {
  EXPECT_EQ(closeAction(CloseQuestion::None, false), CloseAction::Quit);
  EXPECT_EQ(closeAction(CloseQuestion::LeaveUnsaved, true), CloseAction::Quit);
  EXPECT_EQ(closeAction(CloseQuestion::LeaveUnsaved, false), CloseAction::Stay);
  EXPECT_EQ(closeAction(CloseQuestion::StopScan, true), CloseAction::StopThenQuit);
  EXPECT_EQ(closeAction(CloseQuestion::StopScan, false), CloseAction::Stay);
  EXPECT_EQ(closeAction(CloseQuestion::StopSave, true), CloseAction::StopThenQuit);
  EXPECT_EQ(closeAction(CloseQuestion::StopSave, false), CloseAction::Stay);
  EXPECT_EQ(closeAction(CloseQuestion::Quit, true), CloseAction::Quit);
  EXPECT_EQ(closeAction(CloseQuestion::Quit, false), CloseAction::Stay);
}

}  // namespace

}  // namespace CloseRuleTestFile
