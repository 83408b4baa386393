#pragma once

#include "SaveStatus.h"
#include "SaveUI.h"
#include "Translation/VariableSet.h"
#include "WXUtils/WXPushButtonController.h"
#include "pages/BasePage.h"

#include <wx/colour.h>

#include <memory>
#include <vector>

namespace Translation {
class VariableSet;
}
class PageHost;
class SaveController;
class wxBitmapButton;
class wxListCtrl;
class wxStaticBitmap;
namespace VXApp {
class SavePageModel;
}
namespace WXUtils {
class TransparentText;
}  // namespace WXUtils

// Wizard page 5: while the kept files are moved or copied into the
// destination, the thumbnail of the file being saved beside its progress bar,
// status line and destination folder, and a list with one row per file saved
// or failed, with Stop beside it. Owns the save controller, which reaches the
// page through SaveUI. Child windows belong to the page; the pointers are
// null until CreateControls. GUI thread only.
class PageSave : public BasePage, public SaveUI {
 public:
  static constexpr int idPage = 10600;
  static constexpr int idPanelProgress = 10601;
  static constexpr int idFileList = 10602;
  static constexpr int idButtonStop = 10603;
  static constexpr int columnCount = 6;

  PageSave(PageHost& host, VXApp::SavePageModel& model, wxWindow* parent, wxWindowID id = idPage,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 400),
           long style = wxTAB_TRAVERSAL);
  // Deletes the save controller, which unregisters itself.
  ~PageSave() override;

  bool Create(wxWindow* parent, wxWindowID id = idPage, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(400, 400), long style = wxTAB_TRAVERSAL);

  void applyOEM() override;
  void updateFromLNG() override;
  // Stop works while a save thread exists.
  void updateButtons() override;
  void updateState() override {}
  // Once a run has ended with files left: Back chooses another folder and
  // saves them there, without a new search.
  bool isPreviousEnabled() override;
  bool onPrevious() override;
  // Once the save has been started and has ended.
  bool isNextEnabled() override;
  bool isWorkDone() const override;
  void onTimer() override;

  // Called once, on the first idle event after the page became current.
  void startSave();
  SaveController* saveController() const { return SaveCtrl; }
  // The width the column's texts want; shown narrower when the list lacks
  // the room (showColumns).
  int wantedColumnWidth(int column) const;
  int progressPercent() const { return ProgressPercent; }
  // Paints the bar: the done share in the progress colour, the rest in the
  // panel's background colour.
  void paintProgress(wxDC& dc);

  // SaveUI
  void showPicture(const Image::Picture& picture) override;
  void fileStarted(const std::string& destination) override;
  void saveCompleted() override;
  void saveAborted(ErrorCodes::EResult code) override;
  void fileSaved(VXApp::ScanResultItem* item, const std::string& destination) override;
  void fileFailed(VXApp::ScanResultItem* item, const std::string& destination, ErrorCodes::EResult code) override;
  bool askRetryOutOfSpace() override;
  bool askRetryWriteError() override;
  bool askRetrySourceChanged() override;
  bool confirmCancel() override;

  wxStaticBitmap* BitmapThumbnail;
  WXUtils::TransparentText* LabelSaveProgressPrefix;
  wxPanel* PanelProgress;
  WXUtils::TransparentText* LabelProgress;
  WXUtils::TransparentText* LabelSaveStatusPrefix;
  WXUtils::TransparentText* LabelSaveStatus;
  WXUtils::TransparentText* LabelSaveDestinationPrefix;
  WXUtils::TransparentText* LabelSaveDestination;
  wxListCtrl* FileList;
  wxBitmapButton* ButtonStop;

 private:
  class Host;

  void Init();
  void CreateControls();
  void updateProgress();
  void showStatus(const std::string& key, const Translation::VariableSet& variables);
  void endOfSave();
  // After a row went in: fits the first `fitted` columns to every row and
  // widens any other that the row's text overflows.
  void fitColumns(long row, int fitted);
  void fitColumn(int column);
  // The columns at their wanted widths, narrowed to the list's room
  // (columnsWithin): none runs past its edge.
  void showColumns();
  bool ask(const char* messageKey, const char* captionKey, unsigned flags, unsigned yes,
           const Translation::VariableSet& variables = Translation::VariableSet());

  void OnButtonStopClick(wxCommandEvent& event);
  void OnProgressPaint(wxPaintEvent& event);
  void OnProgressEraseBackground(wxEraseEvent& event);

  VXApp::SavePageModel& FModel;
  WXUtils::WXPushButtonController ButtonStopController;
  SaveController* SaveCtrl;
  int ProgressPercent;
  // Read once in applyOEM, not at every paint.
  wxColour FProgressColour;
  std::unique_ptr<Host> FHost;
  std::vector<ListColumnWidth> FColumnWidths;
  std::vector<int> FWantedWidths;  // per column; 0 before its first fit

  wxDECLARE_CLASS(PageSave);
  wxDECLARE_EVENT_TABLE();
};
