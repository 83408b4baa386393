#include "CloseRule.h"

CloseQuestion closeQuestion(const CloseFacts& facts) {
  if (facts.FQuitChosen) return CloseQuestion::None;
  if (facts.FSaving) return CloseQuestion::StopSave;
  if (facts.FScanning) return CloseQuestion::StopScan;
  if (facts.FUnsavedFiles > 0) return CloseQuestion::LeaveUnsaved;
  return CloseQuestion::None;
}

CloseAction closeAction(CloseQuestion question, bool confirmed) {
  switch (question) {
    case CloseQuestion::None:
      return CloseAction::Quit;
    case CloseQuestion::LeaveUnsaved:
      return confirmed ? CloseAction::Quit : CloseAction::Stay;
    case CloseQuestion::StopScan:
    case CloseQuestion::StopSave:
      return confirmed ? CloseAction::StopThenQuit : CloseAction::Stay;
  }
  return CloseAction::Stay;
}

std::uint64_t unsavedFiles(std::uint64_t keptFiles, std::uint64_t savedFiles) {
  return keptFiles > savedFiles ? keptFiles - savedFiles : 0;
}
