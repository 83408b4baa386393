#pragma once

#include "SaveUI.h"
#include "Recovery/SaveEventHandler.h"
#include "VXApp/ScanResult.h"

#include <string>

namespace VXApp {
class SaveRunModel;
}

// Drives one save run for the Save page: starts it, passes each file's start,
// success or failure on to the page with the file's thumbnail when there is
// one, asks the page the retry questions and turns its Stop button into a
// confirmed stop. Listens to the scan result only to learn when a thumbnail
// it asked for has arrived. Created when the save starts, deleted with the
// page. GUI thread only.
class SaveController : public VXApp::SaveEventHandler, public VXApp::ScanResultEventHandler {
 public:
  // Registers with the scan result and the base controller, refreshes the
  // buttons and starts the save: with nothing to save, the page hears the
  // whole run before the constructor returns.
  SaveController(SaveUI* ui, VXApp::SaveRunModel& save, SaveHost& host);
  ~SaveController() override;
  SaveController(const SaveController&) = delete;
  SaveController& operator=(const SaveController&) = delete;

  // Holds the save back, asks; Yes stops it (it ends with resCancelled), No
  // lets it go on.
  void stop();
  void onTimer() {}
  // No save thread any more.
  bool isFinished() const;
  int progressPercent() const;

  // VXApp::SaveEventHandler
  void fileSaveStarted(const std::string& source, const std::string& destination) override;
  void fileSaveFailed(const std::string& source, const std::string& destination, ErrorCodes::EResult result) override;
  void fileSaveCompleted(const std::string& source, const std::string& destination) override;
  void fileSaveProgress(const std::string&, const std::string&, std::uint64_t, std::uint64_t) override {}
  void fileSkipped(const std::string&, const std::string&) override {}
  void saveCompleted() override;
  void saveAborted(ErrorCodes::EResult result) override;
  bool askRetryOutOfSpace() override;
  bool askRetryAccessDenied() override;
  bool askRetrySourceChanged() override;

  // VXApp::ScanResultEventHandler
  void itemAdded(VXApp::ScanResultItem*) override {}
  void itemRecoveryStateChanged(VXApp::ScanResultItem*) override {}
  void itemThumbnailStateChanged(VXApp::ScanResultItem* item) override;
  void itemPreviewStateChanged(VXApp::ScanResultItem*) override {}
  void itemRemoved(VXApp::ScanResultItem*) override {}
  void itemRenamed(VXApp::ScanResultItem*) override {}

  // The item whose thumbnail is awaited; empty when none.
  const std::string& awaitedThumbnail() const { return FThumbnailKey; }

 private:
  VXApp::ScanResult& result() const;
  void endRun();

  SaveUI* FUI;
  VXApp::SaveRunModel& FSave;
  SaveHost& FHost;
  std::string FThumbnailKey;
};
