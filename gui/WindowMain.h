#pragma once

#include "CloseRule.h"
#include "MessageContent.h"
#include "Foundation/OpenWithSystem.h"
#include "WXUtils/WXPushButtonController.h"

#include <wx/bitmap.h>
#include <wx/frame.h>

#include <string>
#include <utility>

class BasePage;
class WizardHost;
class wxBitmapButton;
class wxDC;
class wxBoxSizer;
class wxPanel;
class wxStaticBitmap;
namespace Log {
class ObjectLogger;
}
namespace Translation {
class VariableSet;
}
namespace WXUtils {
class GradientPanel;
class TransparentButton;
class TransparentText;
}  // namespace WXUtils

// The application's only frame, around the wizard: from top to bottom a top
// area (logo, the Options, companion, About and Help buttons with their
// texts, the application name), a header (step indicator, page name and
// description), the page area that hosts the current page, and a footer
// (Previous, Next or Finish). With layout type 2 the four button pairs move
// into the footer between Previous and Next.
//
// The wizard controller creates it hidden, styles it (applyOEM), texts it
// (updateFromLNG), gives it pages (attachPage, detachPage) and shows it;
// this window turns clicks into controller calls and refuses to close while
// a scan or save thread exists. Controls belong to the toolkit's window
// tree; the pointers below are null until createControls. GUI thread only.
class WindowMain : public wxFrame {
 public:
  static constexpr int idWindow = 10000;
  static constexpr int idMainPanel = 10001;
  static constexpr int idTopArea = 10002;
  static constexpr int idHeaderArea = 10003;
  static constexpr int idSplitterTop = 10004;
  static constexpr int idPageArea = 10005;
  static constexpr int idSplitterBottom = 10006;
  static constexpr int idFooterArea = 10007;
  static constexpr int idButtonOptions = 10008;
  static constexpr int idButtonAbout = 10009;
  static constexpr int idButtonHelp = 10010;
  static constexpr int idButtonPrevious = 10011;
  static constexpr int idButtonNext = 10012;
  static constexpr int idStepPanel = 10013;
  static constexpr int idButtonJQZ = 10015;
  // Resizable and maximisable: a window manager may grant another size than
  // the one asked for, and the user must be able to recover from it.
  static constexpr long frameStyle =
      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER;

  // The wizard that creates the window outlives it.
  WindowMain(WizardHost& wizard, wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
             const wxSize& size, long style);
  ~WindowMain() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
              long style);

  // Layout type, pictures, button images, styles and switches of the OEM
  // file. Runs again after the options window was accepted. A missing value
  // raises OEM::OEMError; the steps before it have taken effect.
  void applyOEM();
  // Every text of the window from the current translation, then updateStep.
  void updateFromLNG();
  // Header, step and Next/Finish texts for the controller's current page.
  void updateStep();
  // Previous and Next from the current page (disabled without one); Options
  // unless the controller is busy.
  void updateButtons();
  void updateState() {}
  // Gives the keyboard focus to Next when it is enabled (Return then goes
  // on), else to the page's first control. Called after every page switch.
  void focusPage();
  // focusPage when the focus was left nowhere or on a control that has just
  // been disabled or hidden (focusNeedsHome); after every button update.
  void keepFocusReachable();
  // Presses Next (or Finish) when it is shown and enabled, as Return does;
  // false when it is not. For controls that take Return before the frame.
  bool pressDefaultButton();
  // Puts a page widget (created with pageArea as parent) into the page area,
  // and takes it out again (hidden, not destroyed).
  void attachPage(BasePage* page);
  void detachPage(BasePage* page);

  // The re-application that follows an accepted options window: this
  // window's OEM styling and texts, then the current page's applyOEM,
  // updateFromLNG and updateState.
  void optionsAccepted();

  // Quits as the close box does, but without asking: a scan or save is
  // stopped first and the window closes once its thread has ended. For the
  // termination signals and the "Stop and quit" answer.
  void requestQuit();
  bool quitChosen() const { return FQuitChosen; }

  // Whether the four button pairs stand in the footer (layout type 2).
  bool buttonsInFooter() const { return FButtonsInFooter; }
  // How Help starts the opener; tests capture it.
  void setLauncher(Utils::Launcher launcher) { FLauncher = std::move(launcher); }

  void log(Log::ObjectLogger& logger) const;

  // The control tree, in the order of the window from top to bottom.
  wxPanel* mainPanel = nullptr;
  wxPanel* topArea = nullptr;
  wxStaticBitmap* topLeftLogo = nullptr;
  wxBoxSizer* buttonBar = nullptr;
  wxBitmapButton* buttonOptions = nullptr;
  WXUtils::TransparentText* labelOptions = nullptr;
  wxBitmapButton* buttonJQZ = nullptr;
  WXUtils::TransparentText* labelJQZ = nullptr;
  wxBitmapButton* buttonAbout = nullptr;
  WXUtils::TransparentText* labelAbout = nullptr;
  wxBitmapButton* buttonHelp = nullptr;
  WXUtils::TransparentText* labelHelp = nullptr;
  WXUtils::TransparentText* labelAppName = nullptr;
  wxStaticBitmap* appNameImage = nullptr;
  WXUtils::GradientPanel* headerArea = nullptr;
  wxPanel* stepPanel = nullptr;
  WXUtils::TransparentText* labelStep = nullptr;
  WXUtils::TransparentText* labelPageName = nullptr;
  WXUtils::TransparentText* labelPageDescription = nullptr;
  wxPanel* splitterTop = nullptr;
  wxBoxSizer* pageAreaSizer = nullptr;
  wxPanel* splitterBottom = nullptr;
  WXUtils::GradientPanel* footerArea = nullptr;
  wxBoxSizer* footerSizer = nullptr;
  WXUtils::TransparentButton* buttonPrevious = nullptr;
  WXUtils::TransparentText* labelPrevious = nullptr;
  wxBoxSizer* footerMiddleSizer = nullptr;
  WXUtils::TransparentText* labelNextFinish = nullptr;
  WXUtils::TransparentButton* buttonNext = nullptr;

  // The parent of every wizard page; the controller freezes it around a switch.
  wxPanel* pageArea() const { return FPageArea; }
  // The step indicator's picture; null until applyOEM.
  const wxBitmap& stepImage() const { return FStepImage; }

 private:
  wxString text(const std::string& id, const Translation::VariableSet& variables) const;
  wxString text(const std::string& id) const;
  void createControls();
  // Takes a button and its text out of the top area into a column of their
  // own in the footer's middle.
  void moveButtonToFooter(wxBitmapButton* button, WXUtils::TransparentText* label);
  // Wraps the page name and description to the header's width (by word), so
  // the header grows by lines instead of cutting them off.
  void fitHeaderTexts();
  void OnMainPanelSize(wxSizeEvent& event);
  // Return presses Next (or Finish) unless the focused control wants the key.
  void OnCharHook(wxKeyEvent& event);
  // Once shown, when the window manager has told its decorations: the frame
  // is moved and shrunk wholly onto the display (a saved or built size
  // larger than the screen would hide Next).
  void OnShowOrActivate(wxEvent& event);
  void setStepIndicatorSize(const wxSize& size);
  // Widens the step indicator (picture centred) until the step text fits on
  // one line in the step font.
  void fitStepIndicator();
  // What the step indicator shows behind its text: the step picture widened
  // to the indicator (stepTileSlices), or on the Welcome page, which has no
  // step, the program's icon; null when there is none.
  wxBitmap stepAreaPicture() const;
  void drawStepArea(wxDC& dc) const;

  // The close box's question (unsaved files, a scan or save in progress)
  // and what the answer asks for.
  CloseAction askBeforeClosing();
  CloseFacts closeFacts() const;
  MessageContent closeQuestionContent(CloseQuestion question, const CloseFacts& facts) const;
  void OnCloseWindow(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnBitmapbuttonoptionsClick(wxCommandEvent& event);
  void OnBitmapbuttonjqzClick(wxCommandEvent& event);
  void OnBitmapbuttonaboutClick(wxCommandEvent& event);
  void OnBitmapbuttonhelpClick(wxCommandEvent& event);
  void OnButtonpreviousClick(wxCommandEvent& event);
  void OnButtonnextClick(wxCommandEvent& event);
  void OnStepPaint(wxPaintEvent& event);
  void OnStepEraseBackground(wxEraseEvent& event);

  // Declared in the order Options, Help, About, Next, Previous, companion;
  // destroyed in reverse, each detaching while its button still exists.
  WXUtils::WXPushButtonController FControllerOptions;
  WXUtils::WXPushButtonController FControllerHelp;
  WXUtils::WXPushButtonController FControllerAbout;
  WXUtils::WXPushButtonController FControllerNext;
  WXUtils::WXPushButtonController FControllerPrevious;
  WXUtils::WXPushButtonController FControllerJQZ;
  WizardHost& FWizard;
  wxPanel* FPageArea = nullptr;
  wxBitmap FStepImage;
  // The indicator's size from its picture and the header height, before the
  // step text widens it.
  wxSize FStepPictureSize{80, 80};
  bool FFirstIdleDone = false;
  bool FQuitChosen = false;
  bool FClosing = false;
  bool FActivatedOnce = false;
  bool FButtonsInFooter = false;
  bool FStepHandlersConnected = false;
  // The header shows the current page's work as ended ("...Done" texts).
  bool FStepWorkDone = false;
  Utils::Launcher FLauncher;  // empty: the desktop's opener, watched

  wxDECLARE_CLASS(WindowMain);
  wxDECLARE_EVENT_TABLE();
};
