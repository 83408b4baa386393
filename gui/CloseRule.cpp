#include "CloseRule.h"

CloseQuestion closeQuestion(const CloseFacts& facts) {
  if (facts.FQuitChosen) return CloseQuestion::None;
  if (facts.FSaving) return CloseQuestion::StopSave;
  if (facts.FScanning) return CloseQuestion::StopScan;
  if (facts.FUnsavedFiles > 0) return CloseQuestion::LeaveUnsaved;
  return CloseQuestion::None;
}

CloseQuestion closeQuestionWhileAsked(const CloseFacts& facts) {
  const CloseQuestion question = closeQuestion(facts);
  return question == CloseQuestion::None ? CloseQuestion::Quit : question;
}

CloseQuestionTexts closeQuestionTexts(CloseQuestion question) {
  switch (question) {
    case CloseQuestion::StopScan:
      return {"WindowMain.QuitScanMessage", "WindowMain.ButtonStopAndQuit", "WindowMain.ButtonGoOn"};
    case CloseQuestion::StopSave:
      return {"WindowMain.QuitSaveMessage", "WindowMain.ButtonStopAndQuit", "WindowMain.ButtonGoOn"};
    case CloseQuestion::LeaveUnsaved:
      return {"WindowMain.QuitUnsavedMessage", "WindowMain.ButtonQuit", "WindowMain.ButtonCancel"};
    case CloseQuestion::None:
    case CloseQuestion::Quit:
      break;
  }
  return {"WindowMain.QuitMessage", "WindowMain.ButtonQuit", "WindowMain.ButtonCancel"};
}

CloseAction closeAction(CloseQuestion question, bool confirmed) {
  switch (question) {
    case CloseQuestion::None:
      return CloseAction::Quit;
    case CloseQuestion::LeaveUnsaved:
    case CloseQuestion::Quit:
      return confirmed ? CloseAction::Quit : CloseAction::Stay;
    case CloseQuestion::StopScan:
    case CloseQuestion::StopSave:
      return confirmed ? CloseAction::StopThenQuit : CloseAction::Stay;
  }
  return CloseAction::Stay;
}
