#pragma once

#include <cstdint>
#include <string>

// The wizard's pages in the order the user meets them; pgNone (-1) before
// the first page is shown and after the main window has closed.
enum EPage : std::int32_t {
  pgNone = -1,
  pgWelcome = 0,
  pgTypeBrand = 1,
  pgDevice = 2,
  pgReview = 3,
  pgScan = 4,
  pgSave = 5,
  pgCompleted = 6,
};

// How a page window is created: the Welcome page takes only tab traversal,
// every other page the dialog flags (caption, system menu, close box,
// resize border, tab traversal).
enum class PageStyle { TabTraversal, Dialog };

struct PageSpec {
  const char* FClassName;  // also the title argument, when FHasTitle
  std::int32_t FWindowId;
  bool FHasTitle;
  int FWidth;
  int FHeight;
  PageStyle FStyle;
};

// The page of that number; null for any number outside 0..6.
const PageSpec* pageSpec(EPage page);
// "Welcome" .. "Completed"; "None" for any other number.
std::string pageName(EPage page);
// The page a restart with administrator rights resumes at, from the page
// name it was asked on: Type and brand or Device; Welcome for any other
// name (the later pages need a scan that the restart does not keep).
EPage resumePage(const std::string& name);

// The work the first idle event after a page switch must do. A flag is
// taken even when its page has been left meanwhile; the work then does not
// run.
struct IdleWork {
  bool FRescanDevices = false;      // refresh the device lists
  bool FRefreshDeviceGrid = false;  // and the Device page's grid
  bool FScanStartTaken = false;     // refresh the buttons afterwards
  bool FStartScan = false;
  bool FSaveStartTaken = false;
  bool FStartSave = false;
};

// The decisions of the page flow, without windows: the current page, the
// three pending starts and where Next and Previous lead. The wizard
// controller performs them on its windows. GUI thread only.
class WizardFlow {
 public:
  enum class MoveKind { Stay, Switch, Close };
  struct Move {
    MoveKind FKind;
    EPage FTarget;
  };

  EPage page() const { return FPage; }

  // Makes `page` current and marks the long work that waits for the page to
  // be on screen (Device: rescan, Scan: scan start, Save: save start).
  // False, changing nothing, when the page is current already.
  bool enter(EPage page);
  void queueDeviceRescan() { FDeviceRescanPending = true; }

  // Takes the pending flags: a second run in the same idle event finds
  // none, so the idle work may run any number of times.
  IdleWork takeIdleWork();

  // Where Next and Previous lead once the page has agreed: Next on
  // Completed closes the main window, Previous on Welcome stays.
  Move next() const;
  Move previous() const;

  bool deviceRescanPending() const { return FDeviceRescanPending; }
  bool scanStartPending() const { return FScanStartPending; }
  bool saveStartPending() const { return FSaveStartPending; }

 private:
  EPage FPage = pgNone;
  bool FDeviceRescanPending = false;
  bool FScanStartPending = false;
  bool FSaveStartPending = false;
};
