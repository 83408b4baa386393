#include "Recovery/SaveOutcome.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "Foundation/PathNames.h"
#include "Translation/VariableSet.h"

namespace VXApp {

std::string saveOutcomeKey(const SaveOutcome& outcome) {
  const char* kind = "AllSaved";
  if (outcome.total == 0 && outcome.endCode == ErrorCodes::resOK)
    kind = "Nothing";
  else if (outcome.endCode == ErrorCodes::resCancelled)
    kind = "Stopped";
  else if (outcome.endCode == ErrorCodes::resOutOfSpace && outcome.leftOut > 0 && outcome.saved > 0)
    kind = "NoRoom";
  else if (outcome.endCode != ErrorCodes::resOK)
    kind = "Failed";
  else if (outcome.failed > 0)
    kind = "SomeFailed";
  return std::string("PageCompleted.Outcome.") + kind;
}

SavedNameChange savedNameChange(const std::string& targetName, const std::string& savedName, bool deletedEntry,
                                bool refused) {
  if (savedName == targetName) return SavedNameChange::None;
  if (refused) return SavedNameChange::Refused;
  // The scan names a deleted FAT entry's unknown first letter "?", which the
  // destination's name then turns into "_".
  if (deletedEntry && !targetName.empty() && targetName.front() == '?' && !savedName.empty() &&
      savedName.front() != '?')
    return SavedNameChange::FirstLetterLost;
  return SavedNameChange::Mapped;
}

void countSavedNameChange(SavedNameChange change, SaveOutcome& outcome) {
  switch (change) {
    case SavedNameChange::None: break;
    case SavedNameChange::Refused: ++outcome.renamed; break;
    case SavedNameChange::FirstLetterLost: ++outcome.firstLetterLost; break;
    case SavedNameChange::Mapped: ++outcome.namesMapped; break;
  }
}

void addSaveOutcomeVariables(const SaveOutcome& outcome, Translation::VariableSet& variables) {
  variables.add("FileCount", outcome.total);
  variables.add("FilesSaved", outcome.saved);
  variables.add("FilesFailed", outcome.failed);
  variables.add("FilesLeft", outcome.left);
  variables.add("FilesLeftOut", outcome.leftOut);
  variables.add("FilesRenamed", outcome.renamed);
  variables.add("FilesFirstLetterLost", outcome.firstLetterLost);
  variables.add("FilesNamesMapped", outcome.namesMapped);
  variables.add("FilesRepaired", outcome.repaired);
  variables.add("FilesNotRepaired", outcome.notRepaired);
  variables.add("NotRepairedFile", outcome.notRepairedFile);
  variables.add("NotRepairedWhy", outcome.notRepairedWhy);
  variables.add("Folder", outcome.folder);
  variables.add("ErrorCode", outcome.endCode);
  variables.add("FailedFile", outcome.failedFile);
  variables.add("FailedCode", outcome.failedCode);
}

DestinationProbe systemDestinationProbe() {
  DestinationProbe probe;
  probe.writable = [](const std::string& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
  };
  probe.freeBytes = [](const std::string& folder) -> std::optional<std::uint64_t> {
    struct statvfs info {};
    // A file system that counts no blocks at all (proc, some network ones)
    // says nothing about its room.
    if (::statvfs(folder.c_str(), &info) != 0 || info.f_blocks == 0) return std::nullopt;
    const unsigned __int128 bytes = static_cast<unsigned __int128>(info.f_bavail) * info.f_frsize;
    return bytes > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(bytes);
  };
  return probe;
}

std::string nearestExistingFolder(const std::string& folder) {
  std::string path = folder;
  while (!path.empty()) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? path : std::string();
    // Only a missing entry can still be made; anything else stands in the way.
    if (errno != ENOENT || path == "/") return {};
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  return {};
}

ErrorCodes::EResult checkDestination(const std::string& folder, std::uint64_t bytesNeeded,
                                     const DestinationProbe& probe) {
  if (folder.empty()) return ErrorCodes::resDirectoryNotFound;
  const std::string existing = nearestExistingFolder(folder);
  if (existing.empty()) return ErrorCodes::resDirectoryNotFound;
  if (probe.writable) {
    const int error = probe.writable(existing);
    if (error == EROFS) return ErrorCodes::resReadOnly;
    if (error != 0) return ErrorCodes::resAccessDenied;
  }
  if (probe.freeBytes) {
    const auto available = probe.freeBytes(existing);
    // A full disk takes not even the folders.
    if (available && (*available == 0 || *available < bytesNeeded)) return ErrorCodes::resOutOfSpace;
  }
  return ErrorCodes::resOK;
}

}  // namespace VXApp
