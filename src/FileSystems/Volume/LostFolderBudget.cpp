#include "FileSystems/Volume/LostFolderBudget.h"

#include "Foundation/Log.h"

#include <algorithm>

namespace FileSystems {

void LostFolderBudget::reset(const LostFolderLimits& limits, std::uint64_t volumeBytes) {
  FLimits = limits;
  FEntryLimit = std::min(limits.Entries, limits.EntryBytes != 0 ? volumeBytes / limits.EntryBytes : limits.Entries);
  FNote = LostFolderNote{};
  FKeptData.clear();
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

LostFolderBudget::EEntry LostFolderBudget::admitEntry(std::uint64_t dataStart, std::uint64_t size, bool hasData,
                                                      bool inside, bool plausible) {
  if (!inside) {
    ++FNote.Outside;
    return outside;
  }
  if (!plausible) {
    ++FNote.Implausible;
    return implausible;
  }
  if (hasData && FKeptData.count({dataStart, size}) != 0) {
    ++FNote.Duplicates;
    return duplicate;
  }
  if (FNote.Entries >= FEntryLimit) {
    stop();
    return overLimit;
  }
  if (hasData) FKeptData.emplace(dataStart, size);
  ++FNote.Entries;
  return keep;
}

}  // namespace FileSystems
