#pragma once

#include "VXApp/DestinationModel.h"

#include <string>

namespace VXApp {

class SaveFolders;
class ScanResult;
struct SaveOutcome;

// What the Completed page shows and changes: how the last save ended (its
// counts, the recordings it repaired, why the rest was not saved), the
// session folder Open shows, the kept files still waiting for a folder
// (Back), the saved files a burn writes, and the found files a restart
// forgets. The application controller implements it (see VXBaseController).
// The page flow itself is the wizard's. GUI thread only.
class CompletedPageModel : public virtual DestinationModel {
 public:
  // Kept until the next save run starts.
  virtual const SaveOutcome& lastSaveOutcome() const = 0;
  // The folder of a category below the session folder; -1: the session
  // folder itself.
  virtual std::string targetDirectory(int category) = 0;
  // No save runs and kept files wait for another folder.
  virtual bool canSaveRest() const = 0;
  // The found files, and where the save put them: what a burn reads. Never
  // null once the controller is initialised; a restart clears it.
  virtual ScanResult* scanResult() const = 0;
  virtual const SaveFolders& saveFolders() const = 0;

 protected:
  ~CompletedPageModel() = default;
};

}  // namespace VXApp
