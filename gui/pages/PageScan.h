#pragma once

#include "ScanUI.h"
#include "WXUtils/WXPushButtonController.h"
#include "pages/BasePage.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/scrolwin.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OEM {
class Configuration;
}
class PageHost;
class ScanController;
class wxBitmapButton;
class wxStaticBitmap;
namespace VXApp {
class ScanPageModel;
}
namespace WXUtils {
class TransparentPanel;
class TransparentText;
class WXThumbnails;
}  // namespace WXUtils

// Wizard page 4: while the scan runs, the found files as a strip of
// thumbnails, the selected one's preview and details, a progress bar with
// the scan's state, and Pause, Resume and Stop. Owns the scan controller,
// which reaches the page through ScanUI. GUI thread only.
class PageScan : public BasePage, public ScanUI {
 public:
  PageScan(PageHost& host, VXApp::ScanPageModel& model, wxWindow* parent, wxWindowID id, const wxPoint& pos,
           const wxSize& size, long style);
  ~PageScan() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  void applyOEM() override;
  void updateFromLNG() override;
  void updateButtons() override;
  void updateState() override;
  // Neither while a scan thread exists, paused or not.
  bool isPreviousEnabled() override;
  bool isNextEnabled() override;
  bool isWorkDone() const override;
  // Asks whether to discard the results; Yes empties the scan result.
  bool onPrevious() override;
  void onTimer() override;

  // Called once, on the first idle event after the page became current.
  void startScan();
  void showProgress(int percent, const std::string& stateName);
  void paintProgress(wxDC& dc);

  // ScanUI
  void showItemInfo(VXApp::ScanResultItem* item) override;
  void setPreview(const Image::Picture& picture, bool filePicture) override;
  ScanStrip* thumbnails() override;

  // For tests and screenshots.
  WXUtils::WXThumbnails* thumbnailStrip() const { return FThumbnails; }
  ScanController* scanController() const { return FScanController; }
  int progress() const { return FProgress; }
  wxWindow* progressLabel() const;
  wxWindow* infoHeader() const;
  wxScrolledWindow* metaInfoScroll() const;
  wxStaticBitmap* previewControl() const { return FBitmapPreview; }
  wxBitmapButton* pauseButton() const { return FButtonPause; }
  wxBitmapButton* resumeButton() const { return FButtonResume; }
  wxBitmapButton* stopButton() const { return FButtonStop; }
  const std::vector<std::pair<wxWindow*, wxWindow*>>& metaInfoLabels() const { return FMetaInfoLabels; }
  // Above the meta information: where a named file came from.
  const std::vector<std::pair<wxWindow*, wxWindow*>>& originLabels() const { return FOriginLabels; }

 private:
  // The host's OEM tree; a value the page needs and the tree lacks raises
  // OEM::OEMError.
  OEM::Configuration& oem() const;
  int oemInteger(const std::string& path) const;
  class Strip;
  class Host;

  void Init();
  void CreateControls();
  void deleteScanController();
  void updatePreview();
  // A value wider than its row leaves is cut in the middle, whole in its tip.
  void fitOriginValues();

  void OnDestroy(wxWindowDestroyEvent& event);
  void OnButtonPauseClick(wxCommandEvent& event);
  void OnButtonResumeClick(wxCommandEvent& event);
  void OnButtonStopClick(wxCommandEvent& event);
  void OnProgressPaint(wxPaintEvent& event);
  void OnProgressEraseBackground(wxEraseEvent& event);

  WXUtils::WXThumbnails* FThumbnails;
  WXUtils::TransparentPanel* FPanelPreview;
  wxStaticBitmap* FBitmapPreview;
  wxPanel* FPanelProgress;
  WXUtils::TransparentText* FLabelProgress;
  wxPanel* FPanelSplitter;
  wxScrolledWindow* FScrollMetaInfo;
  WXUtils::TransparentPanel* FPanelMetaInfo;
  WXUtils::TransparentText* FLabelInfoHeader;
  WXUtils::TransparentText* FLabelInfoPrefix[8];
  WXUtils::TransparentText* FLabelInfo[8];
  static constexpr int originRowCount = 4;
  WXUtils::TransparentText* FLabelOriginPrefix[originRowCount];
  WXUtils::TransparentText* FLabelOrigin[originRowCount];
  wxBitmapButton* FButtonPause;
  wxBitmapButton* FButtonResume;
  wxBitmapButton* FButtonStop;
  VXApp::ScanPageModel& FModel;
  ScanController* FScanController;
  bool FPreviewChanged;
  bool FPreviewIsFilePicture = false;
  wxBitmap FPreviewBitmap;
  int FProgress;
  WXUtils::WXPushButtonController FPauseButtonController;
  WXUtils::WXPushButtonController FResumeButtonController;
  WXUtils::WXPushButtonController FStopButtonController;
  std::vector<std::pair<wxWindow*, wxWindow*>> FMetaInfoLabels;
  std::vector<std::pair<wxWindow*, wxWindow*>> FOriginLabels;
  // Read once in applyOEM, not at every paint.
  wxColour FProgressColour;
  std::unique_ptr<Strip> FStrip;
  std::unique_ptr<Host> FHost;

  wxDECLARE_CLASS(PageScan);
  wxDECLARE_EVENT_TABLE();
};
