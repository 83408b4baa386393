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
};

enum class CloseAction {
  Quit,           // close now
  Stay,           // keep the window, change nothing
  StopThenQuit,   // stop the scan or save; close once its thread has ended
};

struct CloseFacts {
  bool FScanning = false;  // a scan thread exists, running or paused
  bool FSaving = false;    // a save thread exists
  // Found files the user kept and has not saved yet (see unsavedFiles).
  std::uint64_t FUnsavedFiles = 0;
  // Quitting was already chosen (an earlier answer, a termination signal):
  // nothing more is asked.
  bool FQuitChosen = false;
};

// Work in progress comes first: its files would be lost with it.
CloseQuestion closeQuestion(const CloseFacts& facts);
// The answer: `confirmed` is Quit or Stop-and-quit, false Cancel or Go on
// (also the window closed without an answer).
CloseAction closeAction(CloseQuestion question, bool confirmed);
// The kept files of the scan result less those the last save wrote.
std::uint64_t unsavedFiles(std::uint64_t keptFiles, std::uint64_t savedFiles);
