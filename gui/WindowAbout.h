#pragma once

#include "WXUtils/WXPushButtonController.h"

#include <wx/dialog.h>

class wxBitmapButton;
class wxHtmlWindow;
class wxPanel;
class wxStaticBitmap;
class WizardHost;

namespace WXUtils {
class TransparentText;
}

// What both about windows share: pictures, texts, the licence page made on
// the first idle event, the links and the Close button. The two variants
// differ only in their layout (createControls) and the texts they carry.
// The wizard that opens the window outlives it.
class AboutDialog : public wxDialog {
 public:
  static constexpr int resultClose = 4;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  // Styles, pictures, the Close button and the texts; once, at creation.
  void applyOEM();

  void OnIdle(wxIdleEvent& event);
  void OnButtonCloseClick(wxCommandEvent& event);
  void OnLinkLeftDown(wxMouseEvent& event);
  void OnLinkEnter(wxMouseEvent& event);
  void OnLinkLeave(wxMouseEvent& event);

  wxStaticBitmap* BitmapIcon = nullptr;
  wxStaticBitmap* BitmapLogo = nullptr;
  wxBitmapButton* ButtonClose = nullptr;
  WXUtils::TransparentText* LabelClose = nullptr;
  wxPanel* PanelLicenseText = nullptr;
  WXUtils::TransparentText* LabelAboutHeader = nullptr;
  WXUtils::TransparentText* LabelAboutTitle = nullptr;    // WindowAbout only
  WXUtils::TransparentText* LabelAboutBuild = nullptr;    // WindowAbout only
  WXUtils::TransparentText* LabelAboutCompany = nullptr;  // WindowAbout only
  WXUtils::TransparentText* LabelAboutAddress = nullptr;  // WindowAbout only
  WXUtils::TransparentText* LabelAboutWeb = nullptr;
  WXUtils::TransparentText* LabelAboutEmail = nullptr;
  wxHtmlWindow* HtmlLicenseText = nullptr;
  WXUtils::WXPushButtonController CloseButtonController;

 protected:
  explicit AboutDialog(WizardHost& wizard) : FWizard(wizard) {}
  virtual void createControls() = 0;
  // The three link handlers on the web and the e-mail text.
  void connectLinks();
  // A link takes the keyboard focus (TransparentText::takesFocus).
  WXUtils::TransparentText* text(const char* placeholder, long style = 0);

 private:
  void setUnderlined(wxMouseEvent& event, bool on);
  void sizeToContents();

  WizardHost& FWizard;

  wxDECLARE_ABSTRACT_CLASS(AboutDialog);
  wxDECLARE_EVENT_TABLE();
};

// Pictures left and centre, seven texts, the licence, Close bottom right.
class WindowAbout : public AboutDialog {
 public:
  static constexpr int windowId = 11000;
  WindowAbout(WizardHost& wizard, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
              const wxSize& size, long style)
      : AboutDialog(wizard) {
    Create(parent, id, caption, pos, size, style);
  }

 protected:
  void createControls() override;

 private:
  wxDECLARE_CLASS(WindowAbout);
};

// The layout type 2 variant: pictures and Close on top, three texts below.
class WindowAbout2 : public AboutDialog {
 public:
  static constexpr int windowId = 11300;
  WindowAbout2(WizardHost& wizard, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
               const wxSize& size, long style)
      : AboutDialog(wizard) {
    Create(parent, id, caption, pos, size, style);
  }

 protected:
  void createControls() override;

 private:
  wxDECLARE_CLASS(WindowAbout2);
};
