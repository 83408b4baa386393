#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Foundation/ErrorCodes.h"

namespace Translation {
class VariableSet;
}

namespace VXApp {

// How the last save run ended, for the page that reports it: how many of how
// many files went where, what stopped the run and the first file that failed.
struct SaveOutcome {
  unsigned total = 0;   // files the run set out to save
  unsigned saved = 0;
  unsigned failed = 0;  // given up one by one, the run went on
  unsigned left = 0;    // kept files still not saved after the run
  unsigned leftOut = 0;  // found no room at the destination (counted in left too)
  unsigned renamed = 0;  // saved under another name than their own: the destination refused it
  // Deleted entries whose lost first letter (FAT keeps 0xE5 in its place)
  // the list shows as "?": saved with "_" there.
  unsigned firstLetterLost = 0;
  // Names with characters other systems refuse ("?*:<>|...") saved with "_"
  // in their place, whatever the destination would take.
  unsigned namesMapped = 0;
  // Recordings cut before their index among the saved files: how many got
  // a playable copy "<name> (repaired).mp4" beside them, how many did not,
  // the first of those (its name only) and why ("NoDonor", "NoPictures" or
  // "WriteFailed").
  unsigned repaired = 0;
  unsigned notRepaired = 0;
  std::string notRepairedFile;
  std::string notRepairedWhy;
  std::string folder;
  // resOK: the run went through every file; resCancelled: the user stopped
  // it; anything else ended it (a full or unwritable destination).
  ErrorCodes::EResult endCode = ErrorCodes::resOK;
  std::string failedFile;  // the first file given up, its name only
  ErrorCodes::EResult failedCode = ErrorCodes::resOK;
};

// Why a file was saved under another name than the one the list shows.
enum class SavedNameChange {
  None,             // saved under its own name
  Refused,          // the destination refused it: a generated name
  FirstLetterLost,  // a deleted entry's "?" stand-in for its lost first letter
  Mapped,           // characters other systems refuse, replaced
};
// targetName: the name the list shows; savedName: the name the file has on
// the destination; deletedEntry: the name is a deleted entry's; refused: the
// destination refused the first name and the file got a generated one.
SavedNameChange savedNameChange(const std::string& targetName, const std::string& savedName, bool deletedEntry,
                                bool refused);
// Counts the change in the outcome (renamed, firstLetterLost or namesMapped).
void countSavedNameChange(SavedNameChange change, SaveOutcome& outcome);

// "PageCompleted.Outcome." + Nothing (no file to save), AllSaved, SomeFailed,
// Stopped, NoRoom (what fits is saved, the rest found no room) or Failed.
std::string saveOutcomeKey(const SaveOutcome& outcome);
// FileCount, FilesSaved, FilesFailed, FilesLeft, FilesLeftOut, FilesRenamed,
// FilesFirstLetterLost, FilesNamesMapped, FilesRepaired, FilesNotRepaired,
// NotRepairedFile, NotRepairedWhy, Folder, ErrorCode, FailedFile, FailedCode.
void addSaveOutcomeVariables(const SaveOutcome& outcome, Translation::VariableSet& variables);

// What a destination folder must offer before any file is moved into it.
struct DestinationProbe {
  // 0 when this user may create entries in the existing folder, else errno
  // (access(W_OK) by default).
  std::function<int(const std::string& folder)> writable;
  // Bytes an ordinary user may still take on the folder's file system
  // (statvfs f_bavail × f_frsize by default); nothing when unknown.
  std::function<std::optional<std::uint64_t>(const std::string& folder)> freeBytes;
};
DestinationProbe systemDestinationProbe();

// resOK when the folder exists or can be made (its nearest existing ancestor
// is a folder this user may write to), is writable and has room for
// `bytesNeeded` more bytes; else resDirectoryNotFound (no such folder can be
// made there), resAccessDenied or resReadOnly, or resOutOfSpace.
ErrorCodes::EResult checkDestination(const std::string& folder, std::uint64_t bytesNeeded,
                                     const DestinationProbe& probe);

// The folder itself when it exists, else its nearest existing ancestor; empty
// when none is a folder (a file stands in the way).
std::string nearestExistingFolder(const std::string& folder);

}  // namespace VXApp
