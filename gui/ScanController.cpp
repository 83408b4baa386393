#include "ScanController.h"

#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "MessageButtons.h"
#include "Recovery/FoundFileOrigin.h"
#include "Recovery/ScanOptions.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/ScanPageModel.h"

#include <utility>

namespace {

constexpr unsigned stopQuestionFlags = mfCentre | mfYes | mfNo | mfNoDefault;  // 0x8B
constexpr unsigned pauseMessageFlags = mfCentre | mfOk;                        // 5

}  // namespace

ScanController::ScanController(ScanUI* ui, VXApp::ScanRunModel& scan, ScanHost& host)
    : FUI(ui), FScan(scan), FHost(host) {
  result().setEventHandler(this);
  strip().setListener(this);
  const int visible = visibleCellCount(FHost.screenWidth(), strip().cellPitch());
  FMargins = scanLookAhead(result().thumbnailCacheMaxImages(), visible);
  FScan.setScanMode(VXApp::smContentOverlapping);
  FScan.applyFileTypeSelection();
  FScan.startScan();
  FHost.updateButtons();
}

ScanController::~ScanController() {
  // While still the result's listener, so their strip items go with them.
  result().deleteCanceledItems();
  // The strip goes with the page while the scan result and its items stay:
  // no item may keep pointing at a strip item.
  VXApp::ScanResult& scan = result();
  for (std::size_t i = 0; i < scan.count(); ++i) scan.item(i)->setGuiCell(nullptr);
  scan.setEventHandler(nullptr);
  strip().setListener(nullptr);
}

VXApp::ScanResult& ScanController::result() const { return *FScan.scanResult(); }

VXApp::ScanResultItem* ScanController::itemAt(int index) const {
  if (index < 0 || index >= strip().count()) return nullptr;
  return result().findItem(strip().key(index));
}

int ScanController::stripIndexOf(const VXApp::ScanResultItem& item) const {
  if (!item.guiCell()) return -1;
  return strip().indexOf(item.guiCell());
}

void ScanController::showItem(VXApp::ScanResultItem* item) {
  if (item == FShownItem) return;
  FShownItem = item;
  FUI->showItemInfo(item);
}

void ScanController::pause() {
  FScan.pauseScan();
  FHost.updateButtons();
}

void ScanController::resume() {
  FPauseReason = VXApp::EScanSuspendReason::none;
  FScan.resumeScan();
  FHost.updateButtons();
}

void ScanController::stop() {
  const bool wasSuspended = FScan.isScanSuspended();
  FScan.pauseScan();
  FHost.updateButtons();
  // A scan that ends while asked has nothing left to stop.
  const QuestionGrounds scanRuns{[this] { return FScan.isScanning(); }, mfNo};
  const int answer =
      FHost.askUser("Scan.MessageConfirmCancel", "Scan.CaptionConfirmCancel", stopQuestionFlags, scanRuns);
  if (answer == mfYes) {
    FScan.cancelScan();
    // The thread must run on to its end to notice the cancel.
    FScan.resumeScan();
  } else if (!wasSuspended) {
    FScan.resumeScan();
  }
  FHost.updateButtons();
}

void ScanController::onTimer() {
  // Also once the scan is done: its last cancels may come with its end.
  result().deleteCanceledItems();
  if (FDone) return;
  if (!FScan.isScanning()) {
    result().tick();
    FDone = true;
    FHost.updateButtons();
  } else {
    const VXApp::EScanSuspendReason reason = FScan.scanSuspendReason();
    // Set before the modal box: ticks keep coming while it is open. The page
    // behind the box already says why the scan waits.
    // A message about a pause goes once the scan no longer waits for that.
    const QuestionGrounds stillWaiting{
        [this, reason] { return FScan.isScanning() && FScan.scanSuspendReason() == reason; }, mfOk};
    if (reason == VXApp::EScanSuspendReason::outOfWorkSpace && FPauseReason == VXApp::EScanSuspendReason::none) {
      FPauseReason = reason;
      FHost.updateButtons();
      FHost.updateState();
      FHost.askUser("Scan.MessagePausedOutOfSpace", "Scan.CaptionPausedOutOfSpace", pauseMessageFlags, stillWaiting);
    } else if (reason == VXApp::EScanSuspendReason::workFileNotCreated &&
               FPauseReason == VXApp::EScanSuspendReason::none) {
      FPauseReason = reason;
      FHost.updateButtons();
      FHost.updateState();
      FHost.askUser("Scan.MessagePausedAccess", "Scan.CaptionPausedAccess", pauseMessageFlags, stillWaiting);
    }
  }
  FHost.updateState();
}

int ScanController::progressPercent() const {
  const bool thread = FScan.isScanning();
  return scanProgressPercent(thread, FScan.scanProgress(), FDone);
}

bool ScanController::isPaused() const {
  if (FDone || !FScan.isScanning()) return false;
  return FScan.isScanSuspended();
}

void ScanController::requestAt(int index) {
  VXApp::ScanResultItem* item = itemAt(index);
  if (!item) return;
  if (item->recoveryState() == VXApp::irsRecovered) item->requestThumbnail();
  strip().setImage(index, item->thumbnailBitmap());
}

void ScanController::scrolled() {
  const int first = strip().firstVisibleItem();
  const IndexRange range = thumbnailRequestRange(first, strip().lastVisibleItem(), strip().count(), FMargins);
  // What is in view first, then what lies ahead, then what lies behind.
  for (int i = first; i < range.end; ++i) requestAt(i);
  for (int i = range.begin; i < first; ++i) requestAt(i);
  const int count = strip().count();
  for (int i = FRequested.begin; i < FRequested.end && i < count; ++i) {
    if (range.contains(i)) continue;
    VXApp::ScanResultItem* item = itemAt(i);
    if (item && item->thumbnailState() == VXApp::iisGenerating) item->cancelThumbnail();
  }
  FRequested = range;
}

void ScanController::selectionChanged(int index) {
  if (!FPreviewKey.empty()) {
    if (VXApp::ScanResultItem* waiting = result().findItem(FPreviewKey)) waiting->cancelPreview();
    FPreviewKey.clear();
  }
  VXApp::ScanResultItem* item = index < 0 ? nullptr : itemAt(index);
  FSelectedItem = item;
  showItem(item);
  if (!item) return;
  if (item->recoveryState() == VXApp::irsRecovered && item->previewState() == VXApp::iisIdle) {
    FPreviewKey = item->key();
    item->requestPreview();
    return;
  }
  // Still being written: asked for once it is complete.
  if (item->recoveryState() == VXApp::irsRecovering) FPreviewKey = item->key();
  FUI->setPreview(item->previewBitmap(), item->previewState() == VXApp::iisLoaded);
}

void ScanController::checkToggled(int index) {
  VXApp::ScanResultItem* item = itemAt(index);
  if (!item) return;
  // A name listed only has nothing to save: its box stays clear.
  if (!item->setKeep(strip().isChecked(index))) strip().setChecked(index, item->keep());
}

void ScanController::hoverChanged(int /*index*/) {
  // One rule for both panels: the preview and the information show the
  // selected file. Hovering only highlights a cell; had it changed the
  // information alone, the two panels would describe two different files.
}

bool ScanController::validateLabel(int index, const std::wstring& label) {
  const VXApp::ScanResultItem* item = itemAt(index);
  const std::string name = Utils::wideToUtf8(label);
  // Only what setTargetFileName takes: else the strip would show a name the
  // file is not saved under.
  return item && (name.empty() || VXApp::ScanResultItem::isSafeTargetName(name)) &&
         item->isTargetFileNameAvailable(name);
}

void ScanController::labelChanged(int index) {
  VXApp::ScanResultItem* item = itemAt(index);
  if (!item) return;
  const std::string name = Utils::wideToUtf8(strip().label(index));
  // validateLabel let only a name the item takes through.
  if (!item->setTargetFileName(name)) LOGG_WARNING << "Found file " << item->key() << " not renamed to " << name;
}

void ScanController::itemAdded(VXApp::ScanResultItem* item) {
  ScanStrip::Handle cell = strip().appendItem(Utils::utf8ToWide(item->targetFileName()), item->key());
  item->setGuiCell(cell);
  const int index = strip().indexOf(cell);
  if (index < 0) return;
  // An overwritten file comes unticked: the box says so from the start.
  strip().setChecked(index, item->keep());
  const std::string badge = VXApp::badgeKey(item->recoveredState());
  if (!badge.empty()) strip().setBadge(index, FHost.text(badge));
  strip().setImage(index, item->thumbnailBitmap());
}

void ScanController::itemRecoveryStateChanged(VXApp::ScanResultItem* item) {
  const int index = stripIndexOf(*item);
  const bool recovered = item->recoveryState() == VXApp::irsRecovered;
  if (index >= 0) {
    const IndexRange window{strip().firstVisibleItem() - FMargins.behind, strip().lastVisibleItem() + FMargins.ahead};
    if (recovered && window.contains(index)) item->requestThumbnail();
    strip().setImage(index, item->thumbnailBitmap());
  }
  if (recovered && item->key() == FPreviewKey) {
    item->requestPreview();
    FUI->setPreview(item->previewBitmap(), item->previewState() == VXApp::iisLoaded);
  }
}

void ScanController::itemThumbnailStateChanged(VXApp::ScanResultItem* item) {
  const int index = stripIndexOf(*item);
  if (index >= 0) strip().setImage(index, item->thumbnailBitmap());
}

void ScanController::itemPreviewStateChanged(VXApp::ScanResultItem* item) {
  if (FPreviewKey.empty() || item->key() != FPreviewKey) return;
  FUI->setPreview(item->previewBitmap(), item->previewState() == VXApp::iisLoaded);
  FPreviewKey.clear();
}

void ScanController::itemRemoved(VXApp::ScanResultItem* item) {
  const int index = stripIndexOf(*item);
  item->setGuiCell(nullptr);
  // The strip reports a selection of -1 when this was the selected item.
  if (index >= 0) strip().removeItem(index);
  // However the strip reports it, nothing may keep pointing at a freed item.
  if (item->key() == FPreviewKey) FPreviewKey.clear();
  if (FSelectedItem == item) FSelectedItem = nullptr;
  if (FShownItem == item) showItem(FSelectedItem);
}

void ScanController::itemRenamed(VXApp::ScanResultItem* item) {
  if (item == FShownItem) FUI->showItemInfo(item);
}
