#include "FileSystems/Volume/LostFolderBudget.h"

#include "Foundation/Log.h"

#include <algorithm>

namespace FileSystems {

void LostFolderBudget::reset(const LostFolderLimits& limits, std::uint64_t volumeBytes) {
  FLimits = limits;
  FEntryLimit = std::min(limits.Entries, limits.EntryBytes != 0 ? volumeBytes / limits.EntryBytes : limits.Entries);
  FNote = LostFolderNote{};
}

void LostFolderBudget::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Folders", FNote.Folders);
  Log::logField(logger, "Entries", FNote.Entries);
  Log::logField(logger, "EntryLimit", FEntryLimit);
}

void LostFolderBudget::stop() {
  if (FNote.Stopped) return;
  FNote.Stopped = true;
  LOG_WARNING << "The lost-folder search stopped after " << FNote.Folders << " folders and " << FNote.Entries
              << " entries (at most " << FLimits.Folders << " folders and " << FEntryLimit
              << " entries): further folders that no entry names are not read";
}

bool LostFolderBudget::mayReadFolder() {
  if (FNote.Folders < FLimits.Folders && FNote.Entries < FEntryLimit) return true;
  stop();
  return false;
}

LostFolderBudget::EEntry LostFolderBudget::admitEntry(bool inside, bool plausible) {
  if (!inside) {
    ++FNote.Outside;
    return outside;
  }
  if (!plausible) {
    ++FNote.Implausible;
    return implausible;
  }
  if (FNote.Entries >= FEntryLimit) {
    stop();
    return overLimit;
  }
  ++FNote.Entries;
  return keep;
}

}  // namespace FileSystems
