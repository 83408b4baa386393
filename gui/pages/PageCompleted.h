#pragma once

#include "Foundation/OpenWithSystem.h"
#include "WXUtils/WXPushButtonController.h"
#include "pages/BasePage.h"

class CompletedPageHost;
class wxBitmapButton;
namespace VXApp {
class CompletedPageModel;
}
namespace WXUtils {
class TransparentPanel;
class TransparentText;
}  // namespace WXUtils

// Wizard page 6, the last: an information text above three picture buttons
// with captions: open this session's folder, restart the wizard from the
// Welcome page, burn the saved files to disc. The wizard cannot go back from
// here. What it shows and changes comes through its page model; the restart
// and the recorders through its host. Child windows belong to the page; the pointers are null until
// CreateControls. GUI thread only.
class PageCompleted : public BasePage {
 public:
  static constexpr int idPage = 10700;
  static constexpr int idPanelLeft = 10701;
  static constexpr int idPanelCenter = 10702;
  static constexpr int idButtonOpen = 10703;
  static constexpr int idButtonRestart = 10704;
  static constexpr int idButtonBurn = 10705;
  static constexpr int idPanelRight = 10706;

  PageCompleted(CompletedPageHost& host, VXApp::CompletedPageModel& model, wxWindow* parent,
                wxWindowID id = idPage, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = wxTAB_TRAVERSAL);
  // The button controllers go first (member order), each detaching itself.
  ~PageCompleted() override = default;

  bool Create(wxWindow* parent, wxWindowID id = idPage, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(400, 300), long style = wxTAB_TRAVERSAL);

  void applyOEM() override;
  void updateFromLNG() override;
  // Enables the Burn column exactly when there is something to burn (canBurn).
  void updateButtons() override;
  void updateState() override {}
  // While kept files are not saved (a run stopped or failed): Back chooses
  // another folder and returns to the Save page to save them.
  bool isPreviousEnabled() override;
  bool onPrevious() override;

  // Whether the Burn button may be used: discs can be written and at least
  // one found file has been saved (only saved files go onto a disc).
  bool canBurn();

  // How Open starts the desktop's opener; tests capture it.
  void setLauncher(Utils::Launcher launcher) { FLauncher = std::move(launcher); }

  WXUtils::TransparentPanel* PanelLeft;
  WXUtils::TransparentPanel* PanelCenter;
  WXUtils::TransparentText* LabelInfoText;
  wxBitmapButton* ButtonOpen;
  WXUtils::TransparentText* LabelOpen;
  wxBitmapButton* ButtonRestart;
  WXUtils::TransparentText* LabelRestart;
  wxBitmapButton* ButtonBurn;
  WXUtils::TransparentText* LabelBurn;
  WXUtils::TransparentPanel* PanelRight;

 private:
  void Init();
  void CreateControls();

  void OnButtoncompletedopenClick(wxCommandEvent& event);
  void OnButtoncompletedrestartClick(wxCommandEvent& event);
  void OnButtoncompletedburnClick(wxCommandEvent& event);

  WXUtils::WXPushButtonController ButtonOpenController;
  WXUtils::WXPushButtonController ButtonRestartController;
  WXUtils::WXPushButtonController ButtonBurnController;
  CompletedPageHost& FHost;
  VXApp::CompletedPageModel& FModel;
  Utils::Launcher FLauncher;  // empty: the desktop's opener, watched

  wxDECLARE_CLASS(PageCompleted);
  wxDECLARE_EVENT_TABLE();
};
