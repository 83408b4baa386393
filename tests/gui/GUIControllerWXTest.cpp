#include "GUIControllerWX.h"
#include "GUIControllerWindows.h"

#include "Application/ControllerTestKit.h"
#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/OEMError.h"
#include "Configuration/Value.h"
#include "TestKit/LogCapture.h"
#include "WXUtils/CirclePanel.h"
#include "WXUtils/GradientPanel.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/StateIndicator.h"
#include "WXUtils/WXLogHandler.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace GUIControllerWXTestFile {

namespace {

using ControllerTestKit::Install;
using Strings = std::vector<std::string>;

// A GUI controller on its own install with the toolkit half of the GUI and
// its window services.
class TestController : public Application::GUIController, public Application::GUIControllerWindows {
 public:
  explicit TestController(const Install& install)
      : GUIController("", "VX5.OEM", true, install.facts),
        GUIControllerWindows(static_cast<Application::GUIController&>(*this)) {
    auto wx = std::make_unique<Application::GUIControllerWX>(*this);
    toolkitWX = wx.get();
    setToolkit(std::move(wx));
  }
  void onTimer() override {
    ++ticks;
    GUIController::onTimer();
    if (throwOnTick) throw std::runtime_error("tick failed");
  }
  void handleIdle() override { ++idles; }
  void onKeySequence(const std::string& name) override { sequences.push_back(name); }

  Application::GUIControllerWX* toolkitWX;
  int ticks = 0, idles = 0;
  bool throwOnTick = false;
  Strings sequences;
};

struct Fixture {
  explicit Fixture(const std::function<void(OEM::Configuration&)>& edit = {}) {
    install.writeOEM(install.sharedOEM(), edit);
    controller = std::make_unique<TestController>(install);
  }
  ~Fixture() {
    controller.reset();
    WXUtils::setAdditionalFontSize(0);
  }
  TestKit::LogCapture log;
  Install install;
  std::unique_ptr<TestController> controller;
};

TEST(GUIControllerWX, TheTimerAndIdleWorkWaitForInitialisation) {
  Fixture f;
  TestController& c = *f.controller;
  c.initialize();
  EXPECT_TRUE(c.toolkitWX->timer().IsRunning());
  EXPECT_EQ(c.toolkitWX->timer().GetInterval(), 50);
  // Three turns of the controller's timer, idle events between them.
  GuiTestKit::pumpTimerTurns(50, 3);
  EXPECT_EQ(c.ticks, 0);
  EXPECT_EQ(c.idles, 0);
  c.setInitialized();
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.ticks >= 2 && c.idles >= 1; }));
}

TEST(GUIControllerWX, AnExceptionInATickIsLoggedAndTheTimerGoesOn) {
  Fixture f;
  TestController& c = *f.controller;
  c.initialize();
  c.setInitialized();
  c.throwOnTick = true;
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.ticks >= 2; }));
  bool logged = false;
  for (const std::string& line : f.log.lines())
    logged |= line.find("error") != std::string::npos && line.find("tick failed") != std::string::npos;
  EXPECT_TRUE(logged);
}

// Each controller of a run (every wizard test starts one) bridges the
// toolkit's log; the bridge goes with it and the replaced target comes back.
TEST(GUIControllerWX, TheLogBridgeGoesWithTheControllerAndTheOldTargetComesBack) {
  wxLog* const before = wxLog::GetActiveTarget();
  {
    Fixture f;
    f.controller->initialize();
    EXPECT_NE(dynamic_cast<WXUtils::WXLogHandler*>(wxLog::GetActiveTarget()), nullptr);
    f.controller->toolkitWX->start();  // again: still the one bridge
    EXPECT_NE(dynamic_cast<WXUtils::WXLogHandler*>(wxLog::GetActiveTarget()), nullptr);
  }
  EXPECT_EQ(wxLog::GetActiveTarget(), before);
}

TEST(GUIControllerWX, ASplashOfOneSecondClosesOnce) {
  Fixture f([](OEM::Configuration& oem) {
    ControllerTestKit::setOEMBool(oem, "UI/Config/Splash/Enabled", true);
    ControllerTestKit::setOEMBool(oem, "UI/Config/Splash/AutoClose", true);
    ControllerTestKit::setOEMInteger(oem, "UI/Config/Splash/DisplayTime", 1);
    ControllerTestKit::setOEMBlob(oem, "UI/Graphics/Splash", GuiTestKit::pngBytes(120, 80, wxColour(40, 90, 160)));
  });
  TestController& c = *f.controller;
  c.initialize();
  c.setInitialized();
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return c.toolkitWX->isSplashOpen(); }));
  wxFrame* splash = c.toolkitWX->splashWindow();
  EXPECT_EQ(splash->GetId(), Application::GUIControllerWX::splashWindowId);
  EXPECT_TRUE(splash->HasFlag(wxSTAY_ON_TOP));
  EXPECT_EQ(splash->GetClientSize(), wxSize(130, 90)) << "the picture with a border of 5";
  GuiTestKit::screenshot(splash, "GUIControllerSplash");
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return !c.toolkitWX->isSplashOpen(); }, 3000));
  // The ticks that come after it do not open it again.
  const int ticks = c.ticks;
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.ticks >= ticks + 6; }, GuiTestKit::waitDeadlineMs));
  EXPECT_FALSE(c.toolkitWX->isSplashOpen()) << "shown once";
}

TEST(GUIControllerWX, KeyEventsCompleteSequencesWithExactlyTheirModifiers) {
  Fixture f;
  TestController& c = *f.controller;
  c.addHotKey(Application::KeySequence("Options", wxMOD_CONTROL, 'O'));
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = 'O';
  key.m_controlDown = true;
  EXPECT_EQ(c.handleHotKeyEvent(key), 1);
  key.m_altDown = true;
  EXPECT_EQ(c.handleHotKeyEvent(key), -1);
  wxKeyEvent up(wxEVT_KEY_UP);
  up.m_keyCode = 'O';
  up.m_controlDown = true;
  EXPECT_EQ(c.handleHotKeyEvent(up), -1);
  EXPECT_EQ(c.sequences, Strings{"Options"});

  // Typed on the keyboard, through an event filter as the application's.
  struct Filter : wxEventFilter {
    explicit Filter(TestController& c) : controller(c) { wxEvtHandler::AddFilter(this); }
    ~Filter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override { return controller.handleHotKeyEvent(event); }
    TestController& controller;
  } filter(c);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "keys", wxDefaultPosition, wxSize(200, 100));
  auto* button = new wxButton(frame, wxID_ANY, "focus");
  ASSERT_TRUE(GuiTestKit::showAndWait(frame));
  frame->Raise();
  button->SetFocus();
  wxUIActionSimulator sim;
  // Without a window manager the keyboard follows the pointer.
  GuiTestKit::moveMouseAndWait(sim, frame->GetScreenRect().GetPosition() + wxPoint(50, 50));
  GuiTestKit::charAndWait(sim, 'o', wxMOD_CONTROL);
  EXPECT_EQ(c.sequences.size(), 2u);
  GuiTestKit::charAndWait(sim, 'o', wxMOD_CONTROL | wxMOD_ALT);
  EXPECT_EQ(c.sequences.size(), 2u);
  frame->Destroy();
}

void addStyles(OEM::Configuration& oem) {
  // Beside the shipped styles, which the start-up check asks for.
  OEM::Group& ui = *oem.group("UI");
  if (ui.groupIndex("Styles") < 0) ui.addGroup("Styles");
  OEM::Group& styles = *oem.group("UI/Styles");
  GuiTestKit::addInteger(styles, "OSXAdditionalFontSize", 1);
  styles.removeValue("ForcedFontName");
  styles.removeValue("ForcedFontNameOSX");
  for (const char* name : {"TextOnly", "Fixed", "Plain", "Gradient", "Circle", "Lamp", "Grid", "Button"}) {
    if (styles.groupIndex(name) >= 0) styles.removeGroup(name);
    styles.addGroup(name);
  }
  GuiTestKit::addInteger(*styles.group("TextOnly"), "TextColor", 0x0000FF);
  GuiTestKit::addInteger(*styles.group("Fixed"), "FixedHeight", 30);
  GuiTestKit::addFontGroup(*styles.group("Plain"), "Font", "DejaVu Serif", 12, true);
  GuiTestKit::addInteger(*styles.group("Plain"), "BackgroundColor", 0x112233);
  GuiTestKit::addInteger(*styles.group("Gradient"), "GradientStartColor", 0x0000FF);
  GuiTestKit::addInteger(*styles.group("Gradient"), "GradientEndColor", 0x00FF00);
  for (const char* key : {"RingColor", "CircleColor"}) GuiTestKit::addInteger(*styles.group("Circle"), key, 0x00FF00);
  GuiTestKit::addInteger(*styles.group("Circle"), "BorderThickness", 2);
  GuiTestKit::addInteger(*styles.group("Circle"), "RingThickness", 6);
  GuiTestKit::addPicture(*styles.group("Lamp"), "OnImage", 12, 12, *wxGREEN);
  GuiTestKit::addBlob(*styles.group("Lamp"), "OffImage", {1, 2, 3});
  GuiTestKit::addFontGroup(*styles.group("Grid"), "HeaderFont", "DejaVu Sans", 9);
  GuiTestKit::addInteger(*styles.group("Grid"), "GridLineColor", 0x00FF00);
  GuiTestKit::addInteger(*styles.group("Grid"), "CellHeight", 33);
  GuiTestKit::addInteger(*styles.group("Button"), "BitmapMargin", 7);
}

TEST(GUIControllerWX, ApplyStyleDressesEachKindOfWindow) {
  Fixture f(addStyles);
  TestController& c = *f.controller;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "styles", wxDefaultPosition, wxSize(400, 300));

  auto* textOnly = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(50, 50));
  const wxFont before = textOnly->GetFont();
  c.applyStyle(textOnly, "TextOnly");
  EXPECT_EQ(textOnly->GetForegroundColour(), wxColour(255, 0, 0));
  EXPECT_EQ(textOnly->GetFont(), before) << "its own font, set again";
  EXPECT_EQ(WXUtils::additionalFontSize(), 1) << "taken at the first style";

  auto* fixed = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(80, 50));
  c.applyStyle(fixed, "Fixed");
  EXPECT_EQ(fixed->GetSize(), wxSize(80, 30));
  EXPECT_EQ(fixed->GetMinSize(), wxSize(-1, 30));
  EXPECT_EQ(fixed->GetMaxSize(), wxSize(-1, 30));

  auto* plain = new wxButton(frame, wxID_ANY, "plain");
  const long plainStyle = plain->GetWindowStyleFlag();
  c.applyStyle(plain, "Plain");
  EXPECT_EQ(plain->GetFont().GetPointSize(), 13);
  EXPECT_EQ(plain->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(plain->GetBackgroundColour(), wxColour(0x33, 0x22, 0x11));
  EXPECT_EQ(plain->GetWindowStyleFlag(), plainStyle) << "a button without a picture keeps its style";

  auto* pictured = new wxBitmapButton(frame, wxID_ANY, wxBitmap(10, 10), wxDefaultPosition, wxDefaultSize,
                                      wxBU_AUTODRAW | wxBU_NOTEXT);
  c.applyStyle(pictured, "Button");
  EXPECT_FALSE(pictured->HasFlag(wxBU_NOTEXT));  // GTK keeps no margins to read back

  auto* gradient = new WXUtils::GradientPanel(frame);
  c.applyStyle(gradient, "Gradient");
  EXPECT_EQ(gradient->getGradientStyle(), WXUtils::gpsHorizontal) << "style 1 when the style names none";
  EXPECT_EQ(gradient->gradientStart(), wxColour(255, 0, 0));
  EXPECT_EQ(gradient->gradientEnd(), wxColour(0, 255, 0));

  auto* circle = new WXUtils::CirclePanel;
  circle->Create(frame, wxID_ANY);
  c.applyStyle(circle, "Circle");
  EXPECT_EQ(circle->ringThickness(), 6);
  EXPECT_EQ(circle->borderThickness(), 2);
  EXPECT_EQ(circle->circleColor(), wxColour(0, 255, 0));

  auto* lamp = new WXUtils::StateIndicator;
  lamp->Create(frame, wxID_ANY, "lamp");
  c.applyStyle(lamp, "Lamp");
  EXPECT_EQ(lamp->onImage().GetSize(), wxSize(12, 12));
  EXPECT_FALSE(lamp->offImage().IsOk()) << "undecodable: a null picture";
  EXPECT_THROW(c.applyStyle(gradient, "Circle"), OEM::OEMError) << "a gradient panel needs its colours";

  auto* grid = new wxGrid(frame, wxID_ANY);
  grid->CreateGrid(2, 2);
  c.applyStyle(grid, "Grid");
  EXPECT_EQ(grid->GetGridLineColour(), wxColour(0, 255, 0));
  EXPECT_EQ(grid->GetDefaultRowSize(), 33);
  EXPECT_EQ(grid->GetRowSize(1), 33) << "existing rows resized";
  EXPECT_EQ(grid->GetLabelFont().GetPointSize(), 10);

  EXPECT_EQ(c.styleBackgroundColor("Plain"), wxColour(0x33, 0x22, 0x11));
  EXPECT_EQ(c.styleFont("Plain").GetPointSize(), 13);
  EXPECT_THROW(c.styleTextColor("Plain"), OEM::OEMError);
  EXPECT_THROW(c.applyStyle(plain, "NoSuchStyle"), OEM::OEMError);
  frame->Destroy();
}

TEST(GUIControllerWX, GeometryComesFromOEMDefaultsAndNeverResizesAFixedWindow) {
  Fixture f([](OEM::Configuration& oem) {
    const int values[] = {30, 40, 500, 300};
    const char* keys[] = {"X", "Y", "W", "H"};
    for (int i = 0; i < 4; ++i)
      ControllerTestKit::setOEMInteger(oem, std::string("DefaultConfig/Windows/Main/") + keys[i], values[i]);
  });
  TestController& c = *f.controller;
  auto* fixed = new wxFrame(nullptr, wxID_ANY, "fixed", wxPoint(0, 0), wxSize(200, 100),
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  auto* resizable = new wxFrame(nullptr, wxID_ANY, "resizable", wxPoint(0, 0), wxSize(200, 100));
  c.restoreWindowGeometry(fixed, "Main");
  c.restoreWindowGeometry(resizable, "Main");
  EXPECT_EQ(fixed->GetPosition(), wxPoint(30, 40));
  EXPECT_EQ(fixed->GetSize(), wxSize(200, 100));
  EXPECT_EQ(resizable->GetSize(), wxSize(500, 300));
  c.restoreWindowGeometry(fixed, "Unknown");
  EXPECT_EQ(fixed->GetPosition(), wxPoint(30, 40));

  resizable->SetSize(60, 70, 320, 240);
  c.saveWindowGeometry(resizable, "Main");
  EXPECT_EQ(c.config().findValue("Windows/Main/X")->asInteger(), 60);
  EXPECT_EQ(c.config().findValue("Windows/Main/W")->asInteger(), 320);

  auto* list = new wxListCtrl(resizable, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
  for (int i = 0; i < 12; ++i) list->AppendColumn(wxString::Format("c%d", i), wxLIST_FORMAT_LEFT, 20 + i);
  c.saveColumnWidths(list, "List");
  EXPECT_EQ(c.config().findValue("Windows/List/Column00")->asInteger(), 20);
  EXPECT_EQ(c.config().findValue("Windows/List/Column11")->asInteger(), 31);
  c.config().value("Windows/List/Column05")->set(77);
  c.restoreColumnWidths(list, "List");
  EXPECT_EQ(list->GetColumnWidth(5), 77);
  fixed->Destroy();
  resizable->Destroy();
}

}  // namespace

}  // namespace GUIControllerWXTestFile
