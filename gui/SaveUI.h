#pragma once

#include "Foundation/ErrorCodes.h"

#include <string>

namespace Image {
class Picture;
}
namespace VXApp {
class ScanResultItem;
}

// The Save page as its save controller sees it. Paths are UTF-8.
class SaveUI {
 public:
  virtual ~SaveUI() = default;
  // The picture of the file being saved; a null one hides it.
  virtual void showPicture(const Image::Picture& picture) = 0;
  // The save of this destination has started; empty at the end of the save.
  virtual void fileStarted(const std::string& destination) = 0;
  virtual void saveCompleted() = 0;
  virtual void saveAborted(ErrorCodes::EResult code) = 0;
  virtual void fileSaved(VXApp::ScanResultItem* item, const std::string& destination) = 0;
  virtual void fileFailed(VXApp::ScanResultItem* item, const std::string& destination, ErrorCodes::EResult code) = 0;
  // Modal questions; true: Ok (retry) or Yes (stop).
  virtual bool askRetryOutOfSpace() = 0;
  virtual bool askRetryWriteError() = 0;
  // The searched device is gone or another is in its place.
  virtual bool askRetrySourceChanged() { return false; }
  virtual bool confirmCancel() = 0;
};

// What the save controller needs of the wizard controller besides the
// application layer's save operations.
class SaveHost {
 public:
  virtual ~SaveHost() = default;
  virtual void updateButtons() = 0;
};
