#pragma once

#include "VXApp/DestinationModel.h"

#include <string>

namespace VXApp {

class SaveEventHandler;
class ScanResult;
class ScanResultItem;

// One save run as its driver (the Save page's save controller) runs it:
// start, stop, pause, resume and the run's counters. The application
// controller implements it (see VXBaseController). GUI thread only.
class SaveRunModel {
 public:
  // Never null once the controller is initialised.
  virtual ScanResult* scanResult() const = 0;
  // Not owned; null skips every report and refuses both retry questions.
  virtual void setSaveEventHandler(SaveEventHandler* handler) = 0;
  virtual void startSave() = 0;
  virtual void stopSave() = 0;
  virtual void pauseSave() = 0;
  virtual void resumeSave() = 0;
  virtual bool isSaving() const = 0;
  virtual unsigned filesTotal() const = 0;
  virtual unsigned filesSaved() const = 0;
  virtual unsigned filesFailed() const = 0;

 protected:
  ~SaveRunModel() = default;
};

// What the Save page shows and changes besides the run: the destination (a
// new one for the files left after a run that stopped), the files left out
// for want of room, and where each saved file came from.
class SavePageModel : public virtual DestinationModel, public SaveRunModel {
 public:
  // No save runs and kept files wait for another folder.
  virtual bool canSaveRest() const = 0;
  virtual unsigned filesLeftOut() const = 0;
  // Where a found file came from, in one line.
  virtual std::wstring originText(const ScanResultItem& item) = 0;

 protected:
  ~SavePageModel() = default;
};

}  // namespace VXApp
