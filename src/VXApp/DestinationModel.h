#pragma once

#include "Foundation/ErrorCodes.h"

#include <string>

namespace VXApp {

// The destination folder as a page reads, checks and sets it: what the
// Review, Save and Completed pages (and their folder choosers) need of the
// application controller, which implements it. GUI thread only.
class DestinationModel {
 public:
  // UTF-8.
  virtual std::string saveDirectory() const = 0;
  // The folder is the destination from now on (see VXBaseController).
  virtual void setSaveDirectory(const std::string& path) = 0;
  // Whether the path (or the folder it would be made in) lies on a volume of
  // the selected device: files saved there would overwrite the deleted files
  // still to be recovered.
  virtual bool isOnScannedDevice(const std::string& path) const = 0;
  // Whether the folder can take the files not saved yet (checkDestination).
  virtual ErrorCodes::EResult checkSaveDestination(const std::string& folder) = 0;

 protected:
  ~DestinationModel() = default;
};

}  // namespace VXApp
