#pragma once

#include "pages/BasePage.h"

class wxTextCtrl;
namespace VXApp {
class WelcomePageModel;
}
namespace WXUtils {
class TransparentBitmap;
class TransparentText;
}  // namespace WXUtils

// Wizard page 0: a logo beside a title, subtitle, description and closing
// text, and, when "Settings/CustomerNameEnabled" is on, the customer name.
// The name decides the destination folder (a folder for the customer under
// the default folder), so Next waits for a name that is one folder name.
// The name lives in the page model (the application controller); the field
// starts empty on every visit. Child windows belong to the page; the
// pointers are null until CreateControls. GUI thread only.
class PageWelcome : public BasePage {
 public:
  static constexpr int idPage = 10100;
  static constexpr int idTextCustomerName = 10101;

  PageWelcome(PageHost& host, VXApp::WelcomePageModel& model, wxWindow* parent, wxWindowID id = idPage,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
              long style = wxTAB_TRAVERSAL);
  ~PageWelcome() override = default;

  bool Create(wxWindow* parent, wxWindowID id = idPage, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(400, 300), long style = wxTAB_TRAVERSAL);

  void applyOEM() override;
  void updateFromLNG() override;
  void updateButtons() override {}
  void updateState() override {}
  // True without the customer name; with it, true for one folder name
  // (trailing white space trimmed). The OEM switch is read on every call.
  bool isNextEnabled() override;

  WXUtils::TransparentBitmap* BitmapLogo = nullptr;
  WXUtils::TransparentText* LabelTitle = nullptr;
  WXUtils::TransparentText* LabelSubTitle = nullptr;
  WXUtils::TransparentText* LabelDescription = nullptr;
  WXUtils::TransparentText* LabelCustomerName = nullptr;
  wxTextCtrl* TextCustomerName = nullptr;
  WXUtils::TransparentText* LabelStart = nullptr;

 private:
  void Init();
  void CreateControls();
  bool customerNameEnabled() const;
  // Gives the description the height of its lines wrapped to the width the
  // layout gave it, then lays the page out again around that height.
  void fitDescription();
  void OnTextCustomerNameUpdated(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);

  VXApp::WelcomePageModel& FModel;

  wxDECLARE_CLASS(PageWelcome);
  wxDECLARE_EVENT_TABLE();
};
