#pragma once

#include <cstdint>

// What the main window's close box asks before the wizard quits, and what
// it does with the answer. Plain logic: the window gathers the facts and
// shows the question.
enum class CloseQuestion {
  None,          // quit at once
  LeaveUnsaved,  // "Quit and leave N found files unsaved?" (Quit, Cancel)
  StopScan,      // a search runs (or is paused): stop it and quit, or go on
  StopSave,      // files are being saved: stop and quit, or go on
  // Only while a question is up: what it asked about is over and nothing
  // is at stake any more, yet quitting is still the user's to confirm.
  Quit,          // "Quit?" (Quit, Cancel)
};

enum class CloseAction {
  Quit,           // close now
  Stay,           // keep the window, change nothing
  StopThenQuit,   // stop the scan or save; close once its thread has ended
};

struct CloseFacts {
  bool FScanning = false;  // a scan thread exists, running or paused
  bool FSaving = false;    // a save thread exists
  // Found files the user kept and has not saved yet, counted file by file
  // (VXBaseController::unsavedFileCount): what an earlier save or an
  // earlier scan wrote says nothing about the files listed now.
  std::uint64_t FUnsavedFiles = 0;
  // Quitting was already chosen (an earlier answer, a termination signal):
  // nothing more is asked.
  bool FQuitChosen = false;
};

// Work in progress comes first: its files would be lost with it.
CloseQuestion closeQuestion(const CloseFacts& facts);
// The question a question already on the screen becomes when the facts
// changed behind it (a scan ended, a save finished): as closeQuestion, but
// never None.
CloseQuestion closeQuestionWhileAsked(const CloseFacts& facts);

// The language keys of a question's text and of its two buttons; the
// FileCount variable of the text is CloseFacts::FUnsavedFiles. Its
// confirming button is the Ok flag, Cancel the other, and Cancel is the
// default: Return never throws found files away.
struct CloseQuestionTexts {
  const char* FMessageKey;
  const char* FConfirmKey;
  const char* FCancelKey;
};
CloseQuestionTexts closeQuestionTexts(CloseQuestion question);
// The answer: `confirmed` is Quit or Stop-and-quit, false Cancel or Go on
// (also the window closed without an answer).
CloseAction closeAction(CloseQuestion question, bool confirmed);
