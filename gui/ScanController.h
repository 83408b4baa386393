#pragma once

#include "ScanStatus.h"
#include "ScanUI.h"
#include "VXApp/ScanResult.h"

#include <string>
#include <vector>

namespace VXApp {
class ScanRunModel;
}

// Drives one scan for the Scan page: starts it, turns found files into strip
// items, keeps thumbnails requested around the visible part of the strip,
// answers selection, hover, check boxes and renaming, and turns the page's
// buttons and the 50 ms tick into calls on the scan. Created when the scan
// starts, deleted before the strip goes. GUI thread only.
class ScanController : public ScanStripListener, public VXApp::ScanResultEventHandler {
 public:
  // Registers with the scan result and the strip, sizes the look-ahead from
  // the screen width and starts a content scan.
  ScanController(ScanUI* ui, VXApp::ScanRunModel& scan, ScanHost& host);
  // Unregisters and unlinks every scan-result item from its strip item: the
  // scan result outlives the strip.
  ~ScanController() override;
  ScanController(const ScanController&) = delete;
  ScanController& operator=(const ScanController&) = delete;

  void pause();
  void resume();
  // Pauses and asks; Yes cancels the scan, No resumes it unless it was
  // already suspended before.
  void stop();
  void onTimer();

  int progressPercent() const;
  bool isPaused() const;
  bool isDone() const { return FDone; }
  VXApp::EScanSuspendReason lastPauseReason() const { return FPauseReason; }
  const ScanLookAhead& lookAhead() const { return FMargins; }
  const IndexRange& requestedRange() const { return FRequested; }

  // ScanStripListener
  void scrolled() override;
  void selectionChanged(int index) override;
  void checkToggled(int index) override;
  void hoverChanged(int index) override;
  bool validateLabel(int index, const std::wstring& label) override;
  void labelChanged(int index) override;

  // VXApp::ScanResultEventHandler
  void itemAdded(VXApp::ScanResultItem* item) override;
  void itemRecoveryStateChanged(VXApp::ScanResultItem* item) override;
  void itemThumbnailStateChanged(VXApp::ScanResultItem* item) override;
  void itemPreviewStateChanged(VXApp::ScanResultItem* item) override;
  void itemRemoved(VXApp::ScanResultItem* item) override;
  void itemRenamed(VXApp::ScanResultItem* item) override;

 private:
  ScanStrip& strip() const { return *FUI->thumbnails(); }
  VXApp::ScanResult& result() const;
  // The scan-result item of strip item `index`; null when the index is
  // outside the strip or the item is gone.
  VXApp::ScanResultItem* itemAt(int index) const;
  // The strip index of the item's strip item, -1 when it has none.
  int stripIndexOf(const VXApp::ScanResultItem& item) const;
  void requestAt(int index);
  void showItem(VXApp::ScanResultItem* item);

  ScanUI* FUI;
  VXApp::ScanRunModel& FScan;
  ScanHost& FHost;
  ScanLookAhead FMargins;
  IndexRange FRequested;
  std::string FPreviewKey;
  VXApp::ScanResultItem* FSelectedItem = nullptr;
  VXApp::ScanResultItem* FShownItem = nullptr;
  bool FDone = false;
  VXApp::EScanSuspendReason FPauseReason = VXApp::EScanSuspendReason::none;
};
