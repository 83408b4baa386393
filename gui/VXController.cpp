#include "VXController.h"

#include "Burn/RecorderList.h"
#include "Configuration/OEM/Configuration.h"
#include "Engine/Korvex.h"
#include "FileInfo/FileInformation.h"
#include "GUIControllerWX.h"
#include "Foundation/FileSystem.h"
#include "Foundation/FileURL.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "VXApp/CompanionBundle.h"
#include "VXApp/ScanResultItem.h"
#include "WindowAbout.h"
#include "WindowMain.h"
#include "WindowOptions.h"
#include "pages/BasePage.h"
#include "SystemOpener.h"
#include "WindowSplash.h"

#include <wx/intl.h>
#include <wx/window.h>

#include <filesystem>
#include <system_error>

namespace {

// The folder the controller chain was once developed in; nothing reads it.
constexpr char developmentBasePath[] = "C:\\Dev\\App\\VX5";
constexpr char oemFileName[] = "VX5.OEM";
constexpr int mainWindowId = 10000;
constexpr int splashWindowId = 11200;
constexpr int optionsWindowId = 10800;

// The resource folder as the address texts name it: absolute, without "bin/.."
// (a browser shows it), and percent-encoded.
std::string resourceFolderURL(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder, error);
  if (error) return std::string();
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  path = error ? path.lexically_normal() : resolved;
  std::string text = path.string();
  // The texts add "/help/...": no separator of our own at the end.
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text.empty() ? std::string("file://") : Files::fileURL(text);
}

}  // namespace

VXController::VXController()
    : VXBaseController(developmentBasePath, oemFileName), WizardHost(static_cast<Application::GUIController&>(*this)) {
  construct();
}

VXController::VXController(const Application::SystemFacts& facts, EngineFactory engine)
    : VXBaseController(developmentBasePath, oemFileName, facts),
      WizardHost(static_cast<Application::GUIController&>(*this)),
      FEngineFactory(std::move(engine)) {
  construct();
}

void VXController::construct() {
  // The timer, the idle binding, the splash frame and the fatal-error box.
  setToolkit(std::make_unique<Application::GUIControllerWX>(
      *this, [this](wxWindow* splash) { centreOnMainWindow(splash); }));
  try {
    initialize();
  } catch (...) {
    // The bases' destructors clear the controller pointers as the exception
    // leaves; the main window made so far goes too, so that none of its
    // events can reach the half-built controller.
    if (FMainWindow) FMainWindow->Destroy();
    FMainWindow = nullptr;
    FCurrentPage = nullptr;
    throw;
  }
  setInitialized();
}

VXController::~VXController() {
  // A closed main window is only scheduled for deletion, and the program
  // deletes this controller when its loop ends, before that deletion runs.
  if (FMainWindow) FMainWindow->Unbind(wxEVT_DESTROY, &VXController::onMainWindowDestroyed, this);
  removeHotKey("Options");
  removeHotKey("OptionsWithDebug");
}

wxWindow* VXController::mainFrame() const { return FMainWindow; }

std::unique_ptr<VX::Korvex> VXController::createEngine() {
  return FEngineFactory ? FEngineFactory() : VXBaseController::createEngine();
}

void VXController::initialize() {
  VXBaseController::initialize();
  // Both keys are checked at start-up, before any window.
  if (oem()("Settings/WindowLayoutType")->value().getInteger() == 2) setShowAllDevices(false);
  FJQZExecutable = Utils::utf8ToWide(oem()("Settings/JQZExecutable")->value().getString());
  translations().globalVariables().add("VXVariant", canRunJQZ() ? "Professional" : "Standard");
  // The local help, web and contact pages: "$(ResourceURL)/help/index.html".
  translations().globalVariables().add("ResourceURL", resourceFolderURL(applicationResourcePath()));
  translations().setUseFallbackChain(true);

  if (WindowSplash::isWanted()) {
    // Not modal, and nobody keeps it: it closes itself on its timer.
    auto* splash = new WindowSplash(nullptr, splashWindowId, wxGetTranslation("WindowSplash"), wxDefaultPosition,
                                    wxSize(400, 300), wxBORDER_NONE | wxSTAY_ON_TOP);
    splash->Centre(wxBOTH);
    splash->Show(true);
  }
  FRecorders = std::make_unique<Burn::RecorderList>();
  FMainWindow = new WindowMain(*this, nullptr, mainWindowId, wxGetTranslation("WindowMain"), wxDefaultPosition,
                               wxSize(800, 600), WindowMain::frameStyle);
  // The toolkit destroys the main window once it has closed; events that
  // still come afterwards (idle work, a key sequence) must not reach it.
  FMainWindow->Bind(wxEVT_DESTROY, &VXController::onMainWindowDestroyed, this);
  showSplash();
  recorders().rebuild();
  FMainWindow->applyOEM();
  FMainWindow->updateFromLNG();
  setPage(pgWelcome);
  resumeAfterRestart();
  // Ctrl stands for the Command key of the original platform.
  addHotKey(Application::KeySequence("Options", wxMOD_CONTROL, 'O'));
  addHotKey(Application::KeySequence("OptionsWithDebug", wxMOD_CONTROL | wxMOD_ALT, 'D'));
  addHotKey(Application::KeySequence("ToggleHDD", wxMOD_CONTROL, 'H'));
  addHotKey(Application::KeySequence("ToggleHDD2", wxMOD_CONTROL, 'U'));
  FMainWindow->Show(true);
}

Application::RestartState VXController::placeForRestart() {
  Application::RestartState state;
  state.FPage = pageName(page());
  unsigned categories = 0;
  for (int category = 0; category < categoryCount; ++category)
    if (isCategoryEnabled(category)) categories |= 1u << category;
  state.FCategories = categories;
  state.FFragmented = isFragmentedEnabled();
  state.FBrand = selectedBrandName();
  state.FDevice = selectedDeviceID();
  state.FDestination = saveDirectory();
  return state;
}

void VXController::resumeAfterRestart() {
  // A state that names only the user who asked for the rights is no place.
  if (const std::optional<Application::RestartState>& state = restartState(); state && state->holdsPlace()) {
    LOG_DEBUG << "Resuming at page " << state->FPage << " after a restart";
    if (state->FCategories)
      for (int category = 0; category < categoryCount; ++category)
        setCategoryEnabled(category, (*state->FCategories >> category) & 1u);
    if (state->FFragmented) setFragmentedEnabled(*state->FFragmented);
    if (!state->FBrand.empty() && findBrand(state->FBrand)) setSelectedBrand(state->FBrand);
    if (!state->FDestination.empty()) setSaveDirectory(state->FDestination);
    if (!state->FDevice.empty()) {
      // An image file is listed only once it is registered again.
      if (state->FDevice.front() == '/' && Files::isFile(state->FDevice)) addImageFileDevice(state->FDevice);
      setSelectedDevice(state->FDevice);
    }
    setPage(resumePage(state->FPage));
  }
  // Once the window is up, over the page the user came back to.
  if (adminRefusal() != Application::AdminRefusal::None) CallAfter(&VXController::tellAdminRefusal);
}

void VXController::tellAdminRefusal() {
  const std::string key = Application::adminRefusalTextKey(adminRefusal());
  if (key.empty() || !FMainWindow) return;
  LOG_WARNING << "Running without administrator rights: " << key;
  const Translation::VariableSet none;
  messageBox(expandw(key, none), expandw("AdminRights.Title", none), mfOk, FMainWindow);
}

void VXController::onMainWindowDestroyed(wxWindowDestroyEvent& event) {
  event.Skip();
  if (event.GetEventObject() == FMainWindow) FMainWindow = nullptr;
}

void VXController::onKeySequence(const std::string& name) {
  VXBaseController::onKeySequence(name);
  if ((name == "Options" || name == "OptionsWithDebug") && FMainWindow && FCurrentPage)
    // The same window as the Options button opens: with the debug options.
    showOptions(true);
  if ((name == "ToggleHDD" || name == "ToggleHDD2") && !isBusy()) {
    setShowAllDevices(!showAllDevices());
    queueDeviceRescan();
  }
}

bool VXController::showOptions(bool withDebug) {
  WindowOptions window(*this, FMainWindow, optionsWindowId, wxGetTranslation("WindowOptions"), wxDefaultPosition,
                       wxSize(600, 200), wxCAPTION | wxTAB_TRAVERSAL);
  if (!window.runModal(withDebug)) return false;
  FMainWindow->optionsAccepted();
  return true;
}

void VXController::showAbout() {
  const wxSize size(450, 420);
  const long style = wxCAPTION | wxTAB_TRAVERSAL;
  if (oem()("Settings/WindowLayoutType")->value().getInteger() == 2) {
    WindowAbout2 window(*this, FMainWindow, WindowAbout2::windowId, wxGetTranslation("WindowAbout2"),
                        wxDefaultPosition, size, style);
    window.ShowModal();
  } else {
    WindowAbout window(*this, FMainWindow, WindowAbout::windowId, wxGetTranslation("WindowAbout"),
                       wxDefaultPosition, size, style);
    window.ShowModal();
  }
}

Burn::Recorders& VXController::recorders() {
  if (!FRecorders) FRecorders = std::make_unique<Burn::RecorderList>();
  return *FRecorders;
}

void VXController::restartWizard() {
  CallAfter([this] { setPage(pgWelcome); });
}

bool VXController::isBusy() const { return isSaving() || (isScanning() && !isScanSuspended()); }

int VXController::messageBox(const std::wstring& message, const std::wstring& caption, unsigned flags,
                             wxWindow* parent) {
  return messageBox(message, caption, flags, parent, {});
}

int VXController::messageBox(const std::wstring& message, const std::wstring& caption, unsigned flags,
                             wxWindow* parent, const std::map<unsigned, std::wstring>& buttonLabels) {
  return messageBox(MessageContent{message, caption, flags, buttonLabels}, parent, MessageFollower());
}

int VXController::messageBox(const MessageContent& content, wxWindow* parent, const MessageFollower& follower) {
  auto* window = new MessageWindow(*this, parent, messageWindowId, wxGetTranslation("MessageWindow"), wxPoint(0, 0),
                                   wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
  for (const auto& [flag, label] : content.FButtonLabels) window->setButtonLabel(flag, label);
  window->setFollower(follower);
  const int answer = window->show(wxString(content.FMessage), wxString(content.FCaption), content.FFlags);
  window->Destroy();
  delete window;
  return answer;
}

std::optional<std::wstring> VXController::jqzBundle() {
  if (FJQZExecutable.empty()) return std::nullopt;
  const std::wstring path = findFile(FJQZExecutable);
  if (path.empty()) return std::nullopt;
  const std::optional<std::wstring> bundle = VXApp::companionBundle(path);
  if (!bundle) LOG_WARNING << "Could not adjust " + Utils::wideToUtf8(path) + " path";
  return bundle;
}

bool VXController::canRunJQZ() { return jqzBundle().has_value(); }

bool VXController::runJQZ() {
  const std::optional<std::wstring> bundle = jqzBundle();
  if (!bundle) return false;
  const std::string opened = Utils::wideToUtf8(*bundle);
  LOG_WARNING << "Opening " + opened + " in " + applicationResourcePath();
  // As every other open: a start that fails, or an opener that gives up at
  // once, is told in a message box.
  openAndTell(opened, applicationResourcePath(), nullptr);
  return true;
}

wxColour VXController::styleBackgroundColor(const std::string& style) {
  return WizardHost::styleBackgroundColor(style);
}
wxColour VXController::styleTextColor(const std::string& style) { return WizardHost::styleTextColor(style); }
wxFont VXController::styleFont(const std::string& style) { return WizardHost::styleFont(style); }

void VXController::pressDefaultButton() {
  if (FMainWindow) FMainWindow->pressDefaultButton();
}

void VXController::centreOnMainWindow(wxWindow* window) {
  if (!FMainWindow) return;
  const wxRect main = FMainWindow->GetRect();
  const wxSize size = window->GetSize();
  window->Move(main.x + main.width / 2 - size.x / 2, main.y + main.height / 2 - size.y / 2);
}

