#pragma once

#include "Burn/BurnController.h"
#include "Burn/BurnUI.h"
#include "Burn/BurnWindowLogic.h"
#include "WXUtils/WXPushButtonController.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class GridCellRendererRecorder;
class PageHost;
class wxBitmapButton;
class wxGrid;
class wxGridEvent;
class wxGridRangeSelectEvent;
class wxPanel;
class wxStaticText;
namespace Burn {
class Recorders;
}
namespace Log {
class ObjectLogger;
}
namespace WXUtils {
class GradientPanel;
class TransparentBitmap;
}  // namespace WXUtils

// The modal window in which the saved files are burned onto CDs and DVDs:
// the recorders in a grid, Start and Cancel, a status line, two
// lines of statistics and, while a disc is written, a progress bar. It owns
// the burn controller for one runModal and is the controller's BurnUI.
// Every run ends by closing the window after its completion or failure
// message; the window cannot be closed while a run is in progress.
// GUI thread only.
class WindowBurn : public wxDialog, public Burn::BurnUI {
 public:
  static constexpr int windowId = 10900;
  static constexpr int idGridRecorders = 10901;
  static constexpr int idButtonStart = 10902;
  static constexpr int idButtonCancel = 10903;
  static constexpr int idPanelProgress = 10904;
  static constexpr int idPanelTop = 10905;

  // How runModal makes its burn controller; tests hand in their own files
  // and burn threads.
  using ControllerFactory = std::function<std::unique_ptr<Burn::BurnController>(Burn::BurnUI* ui)>;
  // Milliseconds since 1970; tests step it by hand.
  using Clock = std::function<std::uint64_t()>;

  // The host gives the texts, styles and message box (the wizard's, as
  // its pages have them); it and the recorders outlive the window. `files`
  // are what a burn writes, in burn order (BurnController::savedFiles).
  WindowBurn(PageHost& host, Burn::Recorders& recorders, std::deque<Burn::PendingFile> files, wxWindow* parent,
             wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size, long style);
  ~WindowBurn() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void Init();
  void CreateControls();

  // Fills the grid with the recorders, makes the burn controller,
  // shows the window modally and deletes the controller when it closes. An
  // OEM value missing from the configuration raises OEM::OEMError.
  void runModal();
  // Refreshes every recorder; repaints the grid when a disc went in or out.
  void checkRecorderStates();
  void updateButtons();
  // What each tick of the 200 ms timer does: steps the burn controller and
  // checks the recorders when more than 500 ms have passed.
  void timerStep();

  void stateChanged(Burn::EBurnControllerState state) override;
  void progress(int percent) override;
  void mediaTooSmall(std::uint64_t minimumSize) override;

  void setControllerFactory(ControllerFactory factory) { FControllerFactory = std::move(factory); }
  void setClock(Clock clock) { FClock = std::move(clock); }
  // Null outside runModal.
  Burn::BurnController* burnController() const { return FBurnController.get(); }
  bool cancelRequested() const { return FCancelRequested; }
  int progressPercent() const { return FProgressPercent; }
  // Paints the progress bar into `dc` over the progress panel's client area.
  void paintProgress(wxDC& dc);

  void log(Log::ObjectLogger& logger) const;

  void OnCloseWindow(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnGridSelectCell(wxGridEvent& event);
  void OnGridRangeSelected(wxGridRangeSelectEvent& event);
  void OnButtonStartClick(wxCommandEvent& event);
  void OnButtonCancelClick(wxCommandEvent& event);
  void OnProgressEraseBackground(wxEraseEvent& event);
  void OnProgressPaint(wxPaintEvent& event);
  void OnTimer(wxTimerEvent& event);

  WXUtils::GradientPanel* PanelTop;
  WXUtils::TransparentBitmap* BitmapImage;
  wxStaticText* LabelHeader;
  wxGrid* GridRecorders;
  wxBitmapButton* ButtonStart;
  wxStaticText* LabelStart;
  wxBitmapButton* ButtonCancel;
  wxStaticText* LabelCancel;
  wxStaticText* LabelStatus;
  wxStaticText* LabelStatsLine1;
  wxStaticText* LabelStatsLine2;
  wxPanel* PanelProgress;
  wxStaticText* LabelProgress;

 private:
  void prepareGrid();
  void applyTextsAndStyles();
  void endModalOnce();
  void growToContents();
  std::uint64_t now() const;
  wxString text(const std::string& key, const Translation::VariableSet& variables) const;
  int oemInteger(const std::string& path) const;
  // Rows in the recorder list: none when no writer was found.
  bool hasRecorders() const;
  // The host's message box, over this window.
  void showMessage(const char* messageKey, const char* titleKey, const Translation::VariableSet& variables);

  PageHost& FHost;
  Burn::Recorders& FRecorders;
  std::deque<Burn::PendingFile> FFiles;
  wxTimer FTimer;
  std::optional<Burn::RecorderCheckClock> FRecorderCheck;
  std::unique_ptr<Burn::BurnController> FBurnController;
  std::map<std::string, int> FRecorderLoadStates;
  bool FCancelRequested;
  int FProgressPercent;
  // "UI/Styles/ProgressBar/ProgressColor", read once in runModal.
  wxColour FProgressColour;
  // Owned by the grid once it is the grid's default renderer.
  GridCellRendererRecorder* FRenderer;
  WXUtils::WXPushButtonController FStartButtonController;
  WXUtils::WXPushButtonController FCancelButtonController;
  ControllerFactory FControllerFactory;
  Clock FClock;

  wxDECLARE_CLASS(WindowBurn);
  wxDECLARE_EVENT_TABLE();
};
