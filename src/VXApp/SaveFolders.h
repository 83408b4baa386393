#pragma once

#include "Recovery/SaveOutcome.h"
#include "Recovery/SavePaths.h"

#include <string>

namespace VXApp {

class ScanResult;
class ScanResultItem;

// Where a save run puts the files (SaveDestination in the program; tests
// give a plain folder).
class SaveFolders {
 public:
  virtual ~SaveFolders() = default;
  // The session folder at the destination: every file goes below it.
  virtual std::string sessionPath() const = 0;
  virtual VolumeFolders volumeFolders(const ScanResult* result) const = 0;
  // An item's folder relative to the session folder; "" for that folder.
  virtual std::string itemSaveFolder(const ScanResultItem& item, const VolumeFolders& volumes) const = 0;
  virtual const DestinationProbe& probe() const = 0;
};

}  // namespace VXApp
