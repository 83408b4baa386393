#pragma once

#include "WXUtils/WXToggleButtonController.h"
#include "pages/BasePage.h"

#include <string>

#include <wx/icon.h>

namespace OEM {
class Configuration;
}
class PageHost;
class wxBitmapButton;
class wxBoxSizer;
class wxCheckBox;
class wxGrid;
class wxGridEvent;
namespace VXApp {
class TypeBrandPageModel;
}
namespace WXUtils {
class TransparentText;
}  // namespace WXUtils

// Wizard page 1: what the scan looks for. Four toggles for the data-type
// categories (image, video, music, other), the camera brand as a list drawn
// by GridCellRendererBrand, and the reassembly of fragmented files behind a
// warning the user accepts once per visit. Every choice goes to the
// controller at once; Next needs a brand and at least one category. In
// video-only mode (OEM "Settings/VideoOnly") the categories are fixed to
// video and their row is hidden. Child windows belong to the page; the
// pointers are null until CreateControls. GUI thread only.
class PageTypeBrand : public BasePage {
 public:
  static constexpr int idPage = 10200;
  static constexpr int idButtonImage = 10201;
  static constexpr int idButtonVideo = 10202;
  static constexpr int idButtonMusic = 10203;
  static constexpr int idButtonOther = 10204;
  static constexpr int idGridBrands = 10205;
  static constexpr int idCheckFragmented = 10206;

  PageTypeBrand(PageHost& host, VXApp::TypeBrandPageModel& model, wxWindow* parent, wxWindowID id,
                const wxPoint& pos, const wxSize& size, long style);
  ~PageTypeBrand() override = default;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  void applyOEM() override;
  void updateFromLNG() override;
  void updateButtons() override {}
  void updateState() override;
  bool isNextEnabled() override;

  static bool ShowToolTips() { return true; }
  wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
  wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

  // The toggle of category 0..3 (image, video, music, other).
  const WXUtils::WXToggleButtonController& toggle(int category) const;
  bool warningConfirmed() const { return FWarningConfirmed; }

  WXUtils::TransparentText* LabelSelectFileTypes = nullptr;
  wxBitmapButton* ButtonImage = nullptr;
  WXUtils::TransparentText* LabelImage = nullptr;
  wxBitmapButton* ButtonVideo = nullptr;
  WXUtils::TransparentText* LabelVideo = nullptr;
  wxBitmapButton* ButtonMusic = nullptr;
  WXUtils::TransparentText* LabelMusic = nullptr;
  wxBitmapButton* ButtonOther = nullptr;
  WXUtils::TransparentText* LabelOther = nullptr;
  wxBoxSizer* SizerFragmented = nullptr;
  wxCheckBox* CheckFragmented = nullptr;
  WXUtils::TransparentText* LabelFragmented = nullptr;
  WXUtils::TransparentText* LabelSelectBrand = nullptr;
  wxGrid* GridBrands = nullptr;

 private:
  // The host's OEM tree; a value the page needs and the tree lacks raises
  // OEM::OEMError.
  OEM::Configuration& oem() const;
  int oemInteger(const std::string& path) const;
  bool oemBool(const std::string& path) const;
  void Init();
  void CreateControls();
  wxBitmapButton* categoryButton(int category) const;
  WXUtils::TransparentText* categoryLabel(int category) const;
  void fitBrandColumn();
  void moveFragmentedRowToTheBottom();
  void setCategoryFromToggle(int category);

  void OnButtonImageClick(wxCommandEvent& event);
  void OnButtonVideoClick(wxCommandEvent& event);
  void OnButtonMusicClick(wxCommandEvent& event);
  void OnButtonOtherClick(wxCommandEvent& event);
  void OnCheckFragmentedClick(wxCommandEvent& event);
  void OnGridSelectCell(wxGridEvent& event);
  // The row of the controller's brand, -1 when none is chosen.
  int chosenBrandRow();
  void chooseBrand(int row);

  VXApp::TypeBrandPageModel& FModel;
  WXUtils::WXToggleButtonController FImageToggle;
  WXUtils::WXToggleButtonController FVideoToggle;
  WXUtils::WXToggleButtonController FMusicToggle;
  WXUtils::WXToggleButtonController FOtherToggle;
  bool FWarningConfirmed = false;
  // Rows being rebuilt: the grid's cursor moves, and that is no choice.
  bool FRefreshing = false;

  wxDECLARE_CLASS(PageTypeBrand);
  wxDECLARE_EVENT_TABLE();
};
