#pragma once

#include "Application/ControllerEventHandler.h"
#include "MessageContent.h"
#include "VXApp/VXBaseController.h"
#include "WizardFlow.h"
#include "WizardHost.h"
#include "pages/CompletedPageHost.h"

#include <wx/event.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class BasePage;
class WindowMain;
namespace Burn {
class RecorderList;
class Recorders;
}  // namespace Burn
class wxWindow;
namespace VXApp {
class ScanResultItem;
}

// Listener of the wizard's page changes and idle time. No part of the
// program listens; the events are issued all the same.
class VXControllerEventHandler : public Application::ControllerEventHandler {
 public:
  void oemChanged() override {}
  void translationChanged() override {}
  void configurationChanged() override {}
  void textEvent(const std::string&) override {}
  virtual void leavePage(EPage /*left*/, EPage /*entered*/) {}
  virtual void enterPage(EPage /*entered*/, EPage /*left*/) {}
  virtual void appIdle() {}
};

// The program's one controller: the top of the controller chain. It owns
// the wizard: the main window, the current page and its switches, the work
// that waits for a page to be on screen, and the services windows and pages
// call (message box, companion program, meta-information labels).
// The windows, pages, dialogs and list renderers it makes are given it (or
// its WizardHost side) when made; the program's application object owns it.
// GUI thread only.
class VXController : public VXApp::VXBaseController,
                     public VXApp::DevicePageModel,
                     public WizardHost,
                     public CompletedPageHost,
                     public wxEvtHandler {
 public:
  using EngineFactory = std::function<std::unique_ptr<VX::Korvex>()>;

  // Runs the whole start-up: the framework's (a failed step ends the
  // process with status 1 before any window), then initialize, which shows
  // the main window on the Welcome page.
  VXController();
  // For tests: the system facts and the engine to use.
  VXController(const Application::SystemFacts& facts, EngineFactory engine);
  ~VXController() override;

  void initialize() override;
  void onKeySequence(const std::string& name) override;
  void onTimer() override;
  void handleIdle() override;
  void categoriesChanged() override;
  void saveDirectoryChanged() override;
  void selectedBrandChanged() override;
  void selectedDeviceChanged() override;

  // Page flow.
  EPage page() const override { return FFlow.page(); }
  BasePage* currentPage() const override { return FCurrentPage; }
  WindowMain* mainWindow() const { return FMainWindow; }
  wxWindow* mainFrame() const override;
  VXApp::VXBaseController& application() override { return *this; }
  void setPage(EPage page) override;
  void next() override;
  void previous() override;
  void updateButtons() override;
  void updateState() override;
  bool scanStartPending() const { return FFlow.scanStartPending(); }
  bool saveStartPending() const { return FFlow.saveStartPending(); }

  // A save runs, or a scan runs that is not suspended (paused or waiting
  // for work space); what the Options button and the key sequences ask.
  bool isBusy() const override;

  // Runs the options dialog over the main window; after OK the main window
  // and the current page take the new language and settings. True on OK.
  bool showOptions(bool withDebug) override;
  // Runs the about window over the main window: the layout type 2 variant
  // when the OEM file asks for that layout.
  void showAbout() override;
  // Opens a folder or an address with the system's handler, not waiting.
  void openWithSystem(const std::string& target) override;

  // What pages ask (PageHost): the application controller's OEM file and
  // texts, the windows' styles.
  using VXApp::VXBaseController::oem;
  OEM::Configuration& oem() override { return VXBaseController::oem(); }
  std::wstring expandw(const std::string& id, const Translation::VariableSet& variables) override {
    return VXBaseController::expandw(id, variables);
  }
  void applyStyle(wxWindow* window, const std::string& style) override { WizardHost::applyStyle(window, style); }
  wxColour styleBackgroundColor(const std::string& style) override;
  wxColour styleTextColor(const std::string& style) override;
  wxFont styleFont(const std::string& style) override;
  void pressDefaultButton() override;

  // Shows the themed message window (EMessageFlag buttons) modally and
  // answers the flag of the pressed button, 5101 when it was closed.
  int messageBox(const std::wstring& message, const std::wstring& caption, unsigned flags, wxWindow* parent) override;
  // The same with labels of their own for some buttons (flag to text).
  int messageBox(const std::wstring& message, const std::wstring& caption, unsigned flags, wxWindow* parent,
                 const std::map<unsigned, std::wstring>& buttonLabels);
  // A question that follows a state changing behind it (see MessageFollowUp).
  int messageBox(const MessageContent& content, wxWindow* parent, const MessageFollower& follower) override;

  // The wizard's place now, for a restart with administrator rights: the
  // page, the categories, the brand, the device and the destination.
  Application::RestartState placeForRestart();

  // What the Device page asks of the wizard (DevicePageModel).
  void queueDeviceRescan() override { FFlow.queueDeviceRescan(); }
  bool canRestartAsAdmin() const override { return !adminRestartProgram().empty(); }
  Application::AdminRefusal lastAdminRefusal() const override { return adminRefusal(); }
  [[nodiscard]] bool restartWithAdminRights() override { return restartAsAdmin(placeForRestart()); }

  bool canRunJQZ() override;
  bool runJQZ() override;

  // What the Completed page asks of the wizard (CompletedPageHost).
  void restartWizard() override;
  // The machine's disc recorders, read once at start; the burn window reads
  // them again when it finds none.
  Burn::Recorders& recorders() override;

  // Centres the window on the main window, keeping its size; nothing
  // without a main window.
  void centreOnMainWindow(wxWindow* window);

  void issueEventLeavePage(EPage left, EPage entered);
  void issueEventEnterPage(EPage entered, EPage left);
  void issueEventAppIdle();

 protected:
  std::unique_ptr<VX::Korvex> createEngine() override;
  // The page widgets and their long work; tests put their own pages here.
  virtual BasePage* createPage(EPage page, wxWindow* parent);
  virtual void refreshDeviceGrid();
  virtual void startScanOnPage();
  virtual void startSaveOnPage();
  void suggestDefragScan();

 private:
  void construct();
  // Takes up the place the run before a restart left (its choices, then
  // its page), and says why rights were refused when they were.
  void resumeAfterRestart();
  void tellAdminRefusal();
  void onMainWindowDestroyed(wxWindowDestroyEvent& event);
  // The companion program's path (empty when not found) and the end of its
  // last ".app" (npos when it lies outside an application bundle).
  // The companion's bundle, from the OEM's program name; none when it is not installed in one.
  std::optional<std::wstring> jqzBundle();

  EngineFactory FEngineFactory;
  WizardFlow FFlow;
  WindowMain* FMainWindow = nullptr;
  BasePage* FCurrentPage = nullptr;
  std::wstring FJQZExecutable;
  // Its own device list; the burn window keeps recorder ids from it.
  std::unique_ptr<Burn::RecorderList> FRecorders;
  bool FTickRunning = false;
};
