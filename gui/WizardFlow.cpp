#include "WizardFlow.h"

namespace {

// Window ids do not follow the page order: Device has 10400, Review 10300.
constexpr PageSpec pageTable[] = {
    {"PageWelcome", 10100, false, 400, 300, PageStyle::TabTraversal},
    {"PageTypeBrand", 10200, true, 400, 300, PageStyle::Dialog},
    {"PageDevice", 10400, true, 400, 300, PageStyle::Dialog},
    {"PageReview", 10300, false, 760, 400, PageStyle::Dialog},
    {"PageScan", 10500, true, 400, 300, PageStyle::Dialog},
    {"PageSave", 10600, true, 400, 400, PageStyle::Dialog},
    {"PageCompleted", 10700, true, 400, 300, PageStyle::Dialog},
};

bool isPage(EPage page) { return page >= pgWelcome && page <= pgCompleted; }

}  // namespace

const PageSpec* pageSpec(EPage page) { return isPage(page) ? &pageTable[page] : nullptr; }

std::string pageName(EPage page) {
  // The class name without its "Page" prefix.
  return isPage(page) ? std::string(pageTable[page].FClassName + 4) : "None";
}

bool WizardFlow::enter(EPage page) {
  if (page == FPage) return false;
  FPage = page;
  if (page == pgDevice) FDeviceRescanPending = true;
  if (page == pgScan) FScanStartPending = true;
  if (page == pgSave) FSaveStartPending = true;
  return true;
}

IdleWork WizardFlow::takeIdleWork() {
  IdleWork work;
  work.FRescanDevices = FDeviceRescanPending;
  work.FRefreshDeviceGrid = FDeviceRescanPending && FPage == pgDevice;
  work.FScanStartTaken = FScanStartPending;
  work.FStartScan = FScanStartPending && FPage == pgScan;
  work.FSaveStartTaken = FSaveStartPending;
  work.FStartSave = FSaveStartPending && FPage == pgSave;
  FDeviceRescanPending = FScanStartPending = FSaveStartPending = false;
  return work;
}

WizardFlow::Move WizardFlow::next() const {
  if (FPage == pgCompleted) return {MoveKind::Close, FPage};
  return {MoveKind::Switch, static_cast<EPage>(FPage + 1)};
}

WizardFlow::Move WizardFlow::previous() const {
  if (FPage - 1 < 0) return {MoveKind::Stay, FPage};
  return {MoveKind::Switch, static_cast<EPage>(FPage - 1)};
}

EPage resumePage(const std::string& name) {
  for (const EPage page : {pgTypeBrand, pgDevice})
    if (name == pageName(page)) return page;
  return pgWelcome;
}
