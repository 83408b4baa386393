#include "VXController.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/OpenWithSystem.h"
#include "MessageButtons.h"
#include "SystemOpener.h"
#include "VXApp/ScanResult.h"
#include "WindowMain.h"
#include "pages/BasePage.h"
#include "pages/PageFactory.h"

#include <wx/panel.h>
#include <wx/utils.h>

void VXController::setPage(EPage page) {
  const EPage old = FFlow.page();
  if (page == old) return;
  issueEventLeavePage(old, page);
  FFlow.enter(page);
  if (FCurrentPage) {
    if (FMainWindow) FMainWindow->detachPage(FCurrentPage);
    // Deleted at once: nothing of the old page may run once it has gone.
    delete FCurrentPage;
    FCurrentPage = nullptr;
  }
  wxWindow* area = FMainWindow ? FMainWindow->pageArea() : nullptr;
  if (area) area->Freeze();
  if (pageSpec(page)) FCurrentPage = createPage(page, area);
  if (page == pgCompleted && oem().valueExists("Settings/SuggestDefragScan") &&
      oem()("Settings/SuggestDefragScan")->value().getBool())
    CallAfter(&VXController::suggestDefragScan);
  if (FCurrentPage) {
    FCurrentPage->applyOEM();
    FCurrentPage->updateFromLNG();
    if (FMainWindow) FMainWindow->attachPage(FCurrentPage);
  }
  updateButtons();
  updateState();
  if (area) area->Thaw();
  if (FMainWindow) {
    FMainWindow->updateStep();
    FMainWindow->focusPage();
  }
  issueEventEnterPage(page, old);
}

void VXController::next() {
  if (FCurrentPage && !FCurrentPage->onNext()) return;
  const WizardFlow::Move move = FFlow.next();
  if (move.FKind == WizardFlow::MoveKind::Close) {
    if (FMainWindow) FMainWindow->Close(false);
  } else {
    setPage(move.FTarget);
  }
}

void VXController::previous() {
  if (FCurrentPage && !FCurrentPage->onPrevious()) return;
  const WizardFlow::Move move = FFlow.previous();
  if (move.FKind == WizardFlow::MoveKind::Switch) setPage(move.FTarget);
}

void VXController::updateButtons() {
  if (FMainWindow) FMainWindow->updateButtons();
  if (FCurrentPage) FCurrentPage->updateButtons();
  // A scan or save that ends disables the Stop button that may hold the focus.
  if (FMainWindow) FMainWindow->keepFocusReachable();
}

void VXController::updateState() {
  if (FMainWindow) FMainWindow->updateState();
  if (FCurrentPage) FCurrentPage->updateState();
}

void VXController::categoriesChanged() { updateButtons(); }

void VXController::saveDirectoryChanged() {
  updateButtons();
  updateState();
}

void VXController::selectedBrandChanged() {
  updateButtons();
  updateState();
}

void VXController::selectedDeviceChanged() {
  updateButtons();
  updateState();
}

void VXController::onTimer() {
  // A modal box opened inside a tick (a scan's pause message, a save's retry
  // question) runs the event loop, whose timer would otherwise run the page
  // and the event pumps again underneath the tick that is still running.
  if (FTickRunning) return;
  struct TickScope {
    bool& running;
    explicit TickScope(bool& r) : running(r) { running = true; }
    ~TickScope() { running = false; }
  } scope(FTickRunning);
  if (FCurrentPage) FCurrentPage->onTimer();
  VXBaseController::onTimer();
}

void VXController::handleIdle() {
  VXBaseController::handleIdle();
  issueEventAppIdle();
  // Two runs per idle event are harmless: the second finds no work taken.
  const IdleWork work = FFlow.takeIdleWork();
  if (work.FRescanDevices) {
    if (FMainWindow) FMainWindow->SetCursor(wxCursor(wxCURSOR_WAIT));
    updateDeviceList();
    if (work.FRefreshDeviceGrid) refreshDeviceGrid();
    if (FMainWindow) FMainWindow->SetCursor(wxCursor(wxCURSOR_ARROW));
  }
  if (work.FScanStartTaken) {
    if (work.FStartScan) startScanOnPage();
    updateButtons();
  }
  if (work.FSaveStartTaken) {
    if (work.FStartSave) startSaveOnPage();
    updateButtons();
  }
}

BasePage* VXController::createPage(EPage page, wxWindow* parent) { return ::createPage(page, parent, *this); }

void VXController::refreshDeviceGrid() { ::refreshDeviceGrid(FCurrentPage); }

void VXController::startScanOnPage() { ::startScan(FCurrentPage); }

void VXController::startSaveOnPage() { ::startSave(FCurrentPage); }

void VXController::openWithSystem(const std::string& target) { openAndTell(target, std::string(), nullptr); }

void VXController::suggestDefragScan() {
  if (isFragmentedEnabled()) return;
  openWithSystem(targetDirectory(-1));
  const Translation::VariableSet none;
  const int answer = messageBox(expandw("PageCompleted.SuggestDefragText", none),
                                expandw("PageCompleted.SuggestDefragTitle", none), mfYes | mfNo, FMainWindow);
  if (answer != mfYes) return;
  scanResult()->clear();
  setFragmentedEnabled(true);
  setPage(pgScan);
}

void VXController::issueEventLeavePage(EPage left, EPage entered) {
  callEventHandlers(&VXControllerEventHandler::leavePage, left, entered);
}

void VXController::issueEventEnterPage(EPage entered, EPage left) {
  callEventHandlers(&VXControllerEventHandler::enterPage, entered, left);
}

void VXController::issueEventAppIdle() { callEventHandlers(&VXControllerEventHandler::appIdle); }
