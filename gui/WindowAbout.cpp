#include "WindowAbout.h"

#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/Value.h"
#include "Foundation/UnicodeConversion.h"
#include "ProgramIcon.h"
#include "VXApp/VXBaseController.h"
#include "WizardHost.h"
#include "WXUtils/EscapeKey.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/TransparentText.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/display.h>
#include <wx/html/htmlwin.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

namespace {

const Translation::VariableSet noVariables;
constexpr int idButtonClose = 11003;
constexpr int idButtonClose2 = 11302;
constexpr int idPanelLicense = 11001;
constexpr int idPanelLicense2 = 11303;

}  // namespace

wxIMPLEMENT_ABSTRACT_CLASS(AboutDialog, wxDialog);
wxIMPLEMENT_CLASS(WindowAbout, AboutDialog);
wxIMPLEMENT_CLASS(WindowAbout2, AboutDialog);

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
  EVT_IDLE(AboutDialog::OnIdle)
  EVT_BUTTON(idButtonClose, AboutDialog::OnButtonCloseClick)
  EVT_BUTTON(idButtonClose2, AboutDialog::OnButtonCloseClick)
wxEND_EVENT_TABLE()

bool AboutDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
  useProgramIcon(*this);
  // Escape presses the button that closes the window.
  WXUtils::pressOnEscape(this, idButtonClose);
  createControls();
  sizeToContents();
  Centre(wxBOTH);
  return true;
}

// Room for the texts and ten lines of licence, the licence giving
// way first on a screen too low for that (an 800x600 desktop keeps the whole
// window and Close on screen); the licence page scrolls the rest.
void AboutDialog::sizeToContents() {
  constexpr int licenceLines = 10;
  constexpr int fewestLicenceLines = 4;
  const int line = std::max(1, GetCharHeight());
  PanelLicenseText->SetMinSize(wxSize(FromDIP(440), line * licenceLines));
  // Client sizes: the window manager's frame, known only once the window is
  // shown, must not come out of the licence box.
  wxSize wanted = GetSizer()->ComputeFittingClientSize(this);
  const int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
  const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  // The window manager's title bar and frame come on top.
  const int room = screen.height - FromDIP(60);
  if (wanted.y > room) {
    const int lines = std::max(fewestLicenceLines, licenceLines - (wanted.y - room + line - 1) / line);
    PanelLicenseText->SetMinSize(wxSize(FromDIP(440), line * lines));
    wanted = GetSizer()->ComputeFittingClientSize(this);
  }
  SetMinClientSize(wanted);
  SetClientSize(wanted);
  Layout();
}

WXUtils::TransparentText* AboutDialog::text(const char* placeholder, long style) {
  return new WXUtils::TransparentText(this, wxID_STATIC, wxGetTranslation(placeholder), wxDefaultPosition,
                                      wxDefaultSize, style);
}

void AboutDialog::connectLinks() {
  for (WXUtils::TransparentText* link : {LabelAboutWeb, LabelAboutEmail}) {
    link->Connect(wxEVT_LEFT_DOWN, wxMouseEventHandler(AboutDialog::OnLinkLeftDown), nullptr, this);
    link->Connect(wxEVT_ENTER_WINDOW, wxMouseEventHandler(AboutDialog::OnLinkEnter), nullptr, this);
    link->Connect(wxEVT_LEAVE_WINDOW, wxMouseEventHandler(AboutDialog::OnLinkLeave), nullptr, this);
  }
}

void AboutDialog::applyOEM() {
  FWizard.applyStyle(this, "Main");
  FWizard.applyStyle(LabelAboutHeader, "AboutHeader");
  if (LabelAboutTitle) FWizard.applyStyle(LabelAboutTitle, "AboutTitle");
  for (wxWindow* label : {LabelAboutBuild, LabelAboutCompany, LabelAboutAddress, LabelAboutWeb, LabelAboutEmail})
    if (label) FWizard.applyStyle(label, "AboutText");
  FWizard.applyStyle(LabelClose, "ButtonLabel");

  // The four keys are checked at start-up (required keys).
  const OEM::Configuration& oem = FWizard.application().oem();
  BitmapLogo->SetBitmap(WXUtils::bitmapFromOEM(oem("UI/Graphics/WindowAbout/Logo")));
  BitmapIcon->SetBitmap(WXUtils::bitmapFromOEM(oem("UI/Graphics/WindowAbout/Icon")));
  CloseButtonController.applyOEM(*oem["UI/Graphics/WindowAbout/ButtonClose"]);
  CloseButtonController.attach(ButtonClose);

  auto expand = [&](const char* id) { return wxString(FWizard.application().expandw(id, noVariables)); };
  SetTitle(expand("WindowAbout.Title"));
  LabelAboutHeader->SetLabel(expand("WindowAbout.AboutHeader"));
  // A language may leave a line empty (English has no separate build line):
  // an empty line takes no room.
  auto setLine = [&](WXUtils::TransparentText* label, const char* id) {
    if (!label) return;
    const wxString line = expand(id);
    label->SetLabel(line);
    label->Show(!line.empty());
  };
  setLine(LabelAboutTitle, "WindowAbout.AboutTitle");
  setLine(LabelAboutBuild, "WindowAbout.AboutBuild");
  setLine(LabelAboutCompany, "WindowAbout.AboutCompany");
  setLine(LabelAboutAddress, "WindowAbout.AboutAddress");
  LabelAboutWeb->SetLabel(expand("WindowAbout.AboutWeb"));
  LabelAboutEmail->SetLabel(expand("WindowAbout.AboutEmail"));
  LabelClose->SetLabel(expand("WindowAbout.Close"));
  Layout();
}

void AboutDialog::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (HtmlLicenseText) return;
  WXUtils::runGuarded("WindowAbout::OnIdle", [&] {
    HtmlLicenseText = new wxHtmlWindow(PanelLicenseText, wxID_ANY, wxPoint(0, 0), PanelLicenseText->GetSize(),
                                       wxHW_SCROLLBAR_AUTO, "htmlWindow");
    // The page fills the box, and follows it when the window is resized.
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(HtmlLicenseText, 1, wxEXPAND);
    PanelLicenseText->SetSizer(fill);
    PanelLicenseText->Layout();
    // Any other payload than a byte blob is an empty page.
    const Utils::StaticVariant& licence = FWizard.application().oem()("Settings/License")->value();
    const char* bytes = licence.getBlobData();
    const std::string document = bytes ? std::string(bytes, licence.getBlobSize()) : std::string();
    HtmlLicenseText->SetPage(wxString(Utils::toWideString(document)));
  });
}

void AboutDialog::OnButtonCloseClick(wxCommandEvent& event) {
  event.StopPropagation();
  EndModal(resultClose);
}

void AboutDialog::OnLinkLeftDown(wxMouseEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowAbout::OnLinkLeftDown", [&] {
    auto* source = dynamic_cast<WXUtils::TransparentText*>(event.GetEventObject());
    if (!source) return;
    const char* id = source == LabelAboutWeb     ? "WindowAbout.ClickWebURL"
                     : source == LabelAboutEmail ? "WindowAbout.ClickEMailURL"
                                                 : nullptr;
    if (!id) return;
    FWizard.openWithSystem(Utils::wideToUtf8(FWizard.application().expandw(id, noVariables)));
  });
}

void AboutDialog::setUnderlined(wxMouseEvent& event, bool on) {
  event.StopPropagation();
  auto* source = dynamic_cast<WXUtils::TransparentText*>(event.GetEventObject());
  if (!source) return;
  wxFont font = source->GetFont();
  font.SetUnderlined(on);
  source->SetFont(font);
}

void AboutDialog::OnLinkEnter(wxMouseEvent& event) { setUnderlined(event, true); }

void AboutDialog::OnLinkLeave(wxMouseEvent& event) { setUnderlined(event, false); }

void WindowAbout::createControls() {
  const int column = wxALIGN_CENTER_VERTICAL | wxALL;
  const int centred = wxALIGN_CENTER_HORIZONTAL | wxALL;
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);
  auto* header = new wxBoxSizer(wxHORIZONTAL);
  top->Add(header, 0, wxEXPAND | wxALL, 5);
  BitmapIcon = new wxStaticBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
  header->Add(BitmapIcon, 0, column, 5);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  header->Add(texts, 1, column, 5);
  LabelAboutHeader = text("LabelAboutHeader");
  LabelAboutTitle = text("LabelAboutTitle");
  LabelAboutBuild = text("LabelAboutBuild");
  LabelAboutCompany = text("LabelAboutCompany");
  LabelAboutAddress = text("LabelAboutAddress");
  LabelAboutWeb = text("LabelAboutWeb", WXUtils::TransparentText::takesFocus);
  LabelAboutEmail = text("LabelAboutEmail", WXUtils::TransparentText::takesFocus);
  for (wxWindow* label : {LabelAboutHeader, LabelAboutTitle, LabelAboutBuild, LabelAboutCompany, LabelAboutAddress,
                          LabelAboutWeb, LabelAboutEmail})
    texts->Add(label, 0, wxALIGN_RIGHT | wxALL, 5);

  PanelLicenseText = new wxPanel(this, idPanelLicense, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  top->Add(PanelLicenseText, 1, wxEXPAND | wxALL, 5);

  auto* footer = new wxBoxSizer(wxHORIZONTAL);
  top->Add(footer, 0, wxEXPAND | wxALL, 5);
  auto* left = new wxBoxSizer(wxVERTICAL);
  footer->Add(left, 1, column, 5);
  left->Add(5, 5, 0, centred, 5);
  auto* middle = new wxBoxSizer(wxVERTICAL);
  footer->Add(middle, 5, column, 5);
  BitmapLogo = new wxStaticBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
  middle->Add(BitmapLogo, 0, centred, 5);
  middle->Add(5, 5, 0, centred, 5);
  auto* right = new wxBoxSizer(wxVERTICAL);
  footer->Add(right, 1, column, 5);
  right->Add(5, 5, 0, centred, 5);
  ButtonClose = new wxBitmapButton(this, idButtonClose, wxNullBitmap, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
  right->Add(ButtonClose, 0, centred, 5);
  LabelClose = text("LabelClose");
  right->Add(LabelClose, 0, centred, 5);

  connectLinks();
  applyOEM();
}

void WindowAbout2::createControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  top->Add(row, 0, wxEXPAND, 0);
  BitmapIcon = new wxStaticBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
  row->Add(BitmapIcon, 0, wxALIGN_CENTER_VERTICAL, 0);
  auto* right = new wxBoxSizer(wxVERTICAL);
  row->Add(right, 1, wxALIGN_CENTER_VERTICAL, 0);
  BitmapLogo = new wxStaticBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
  right->Add(BitmapLogo, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  right->Add(buttons, 0, wxEXPAND, 0);
  buttons->Add(5, 5, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* close = new wxBoxSizer(wxVERTICAL);
  buttons->Add(close, 0, wxALIGN_CENTER_VERTICAL, 0);
  ButtonClose = new wxBitmapButton(this, idButtonClose2, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                   wxBU_AUTODRAW);
  close->Add(ButtonClose, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  LabelClose = text("LabelClose");
  close->Add(LabelClose, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  PanelLicenseText = new wxPanel(this, idPanelLicense2, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  top->Add(PanelLicenseText, 1, wxEXPAND | wxALL, 5);

  auto* bottom = new wxBoxSizer(wxVERTICAL);
  top->Add(bottom, 0, wxEXPAND, 0);
  LabelAboutHeader = text("LabelAboutHeader");
  LabelAboutWeb = text("LabelAboutWeb", WXUtils::TransparentText::takesFocus);
  LabelAboutEmail = text("LabelAboutEmail", WXUtils::TransparentText::takesFocus);
  for (wxWindow* label : {LabelAboutHeader, LabelAboutWeb, LabelAboutEmail})
    bottom->Add(label, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT, 5);

  connectLinks();
  applyOEM();
}
