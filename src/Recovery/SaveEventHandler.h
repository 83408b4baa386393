#pragma once

#include <cstdint>
#include <string>

#include "Foundation/ErrorCodes.h"

namespace VXApp {

// The listener of the save road: the save page's controller. Every call comes
// on the GUI thread from the base controller's timer pump, or from startSave
// and resumeSave themselves. Sources are the items' keys in the scan result;
// destinations are full paths.
class SaveEventHandler {
 public:
  virtual ~SaveEventHandler() = default;

  virtual void fileSaveStarted(const std::string& source, const std::string& destination) = 0;
  // A failure other than a full or unwritable destination: the file is given
  // up and the save goes on with the rest.
  virtual void fileSaveFailed(const std::string& source, const std::string& destination,
                              ErrorCodes::EResult result) = 0;
  // The destination is where the file really went.
  virtual void fileSaveCompleted(const std::string& source, const std::string& destination) = 0;
  virtual void fileSaveProgress(const std::string& source, const std::string& destination,
                                std::uint64_t bytesSaved, std::uint64_t size) = 0;
  // Never raised by the base controller, which saves every kept item.
  virtual void fileSkipped(const std::string& key, const std::string& targetFileName) = 0;
  virtual void saveCompleted() = 0;
  // resCancelled after stopSave; resOutOfSpace or resAccessDenied after a
  // refused retry.
  virtual void saveAborted(ErrorCodes::EResult result) = 0;
  // The destination is full (or refuses the file): true saves the file again
  // to a destination computed afresh, false ends the save.
  virtual bool askRetryOutOfSpace() = 0;
  virtual bool askRetryAccessDenied() = 0;
  // The scanned device is gone or another is in its place
  // (resSourceChanged): true once the user has connected it again, false
  // ends the save.
  virtual bool askRetrySourceChanged() { return false; }
};

}  // namespace VXApp
