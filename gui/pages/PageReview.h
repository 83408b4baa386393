#pragma once

#include "WXUtils/WXPushButtonController.h"
#include "pages/BasePage.h"

#include <string>

namespace OEM {
class Configuration;
}
namespace VXApp {
class ReviewPageModel;
}
class wxBitmapButton;
class wxStaticBitmap;
class wxStaticText;
namespace WXUtils {
class GradientPanel;
class TransparentPanel;
class TransparentText;
}  // namespace WXUtils

// Wizard page 3: the choices made so far in four rounded boxes (categories,
// device, camera brand, destination folder) and a button that picks the
// destination folder. The page keeps no state: every refresh reads the
// page model's values again; the destination is the only thing it changes.
// A long destination is shortened to fit its label. Child windows belong to
// the page; the pointers are null until CreateControls. GUI thread only.
class PageReview : public BasePage {
 public:
  static constexpr int idPage = 10300;
  static constexpr int idPanelLeftArea = 10301;
  static constexpr int idPanelCenterArea = 10302;
  static constexpr int idBoxCategory = 10303;
  static constexpr int idBoxDevice = 10304;
  static constexpr int idBoxBrand = 10305;
  static constexpr int idBoxDestination = 10306;
  static constexpr int idPanelRightArea = 10307;
  static constexpr int idButtonDestination = 10308;

  PageReview(PageHost& host, VXApp::ReviewPageModel& model, wxWindow* parent, wxWindowID id, const wxPoint& pos,
             const wxSize& size, long style);
  ~PageReview() override = default;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  void applyOEM() override;
  void updateFromLNG() override;
  void updateButtons() override {}
  void updateState() override;
  // Refused, with a warning, while the destination lies on the device to be
  // searched: saving there would overwrite the files still to be recovered,
  // and the save would refuse it only after the whole scan.
  bool onNext() override;

  // Shows the UTF-8 path in LabelDestination, shortened to the label's width.
  void setDestinationText(const std::string& path);

  WXUtils::GradientPanel* PanelLeftArea = nullptr;
  WXUtils::GradientPanel* PanelCenterArea = nullptr;
  WXUtils::TransparentPanel* BoxCategory = nullptr;
  wxStaticText* LabelCategoryPrefix = nullptr;
  wxStaticBitmap* BitmapImage = nullptr;
  wxStaticBitmap* BitmapVideo = nullptr;
  wxStaticBitmap* BitmapMusic = nullptr;
  wxStaticBitmap* BitmapOther = nullptr;
  wxStaticText* LabelCategory = nullptr;
  WXUtils::TransparentPanel* BoxDevice = nullptr;
  wxStaticText* LabelDevicePrefix = nullptr;
  wxStaticBitmap* BitmapDevice = nullptr;
  wxStaticText* LabelDevice = nullptr;
  WXUtils::TransparentPanel* BoxBrand = nullptr;
  wxStaticText* LabelBrandPrefix = nullptr;
  wxStaticBitmap* BitmapBrand = nullptr;
  wxStaticText* LabelBrand = nullptr;
  WXUtils::TransparentPanel* BoxDestination = nullptr;
  wxStaticText* LabelDestinationPrefix = nullptr;
  wxStaticBitmap* BitmapDestination = nullptr;
  wxStaticText* LabelDestination = nullptr;
  WXUtils::GradientPanel* PanelRightArea = nullptr;
  wxBitmapButton* ButtonDestination = nullptr;
  WXUtils::TransparentText* LabelButtonDestination = nullptr;

 private:
  // The wizard's OEM tree; a value the page needs and the tree lacks
  // raises OEM::OEMError.
  OEM::Configuration& oem() const;
  void Init();
  void CreateControls();
  void showCategories();
  void showDevice();
  void showBrand();
  void OnButtonDestinationClick(wxCommandEvent& event);
  void OnBoxPaint(wxPaintEvent& event);

  WXUtils::WXPushButtonController DestinationButtonController;
  VXApp::ReviewPageModel& FModel;

  wxDECLARE_CLASS(PageReview);
  wxDECLARE_EVENT_TABLE();
};
