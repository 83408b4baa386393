#include "pages/PageWelcome.h"

#include "Configuration/OEM/Configuration.h"
#include "Translation/VariableSet.h"
#include "VXApp/WelcomePageModel.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/TransparentBitmap.h"
#include "WXUtils/TransparentText.h"
#include "pages/CustomerName.h"
#include "pages/PageHost.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

WXUtils::TransparentText* newWelcomeText(wxWindow* parent, const wxSize& size, long style) {
  return new WXUtils::TransparentText(parent, wxID_STATIC, wxGetTranslation("Static text"), wxDefaultPosition, size,
                                      style, "staticText");
}

void addWelcomeSpacer(wxSizer* sizer) { sizer->Add(5, 5, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5); }

}  // namespace

wxIMPLEMENT_CLASS(PageWelcome, BasePage);

wxBEGIN_EVENT_TABLE(PageWelcome, BasePage)
  EVT_TEXT(PageWelcome::idTextCustomerName, PageWelcome::OnTextCustomerNameUpdated)
  EVT_SIZE(PageWelcome::OnSize)
wxEND_EVENT_TABLE()

PageWelcome::PageWelcome(PageHost& host, VXApp::WelcomePageModel& model, wxWindow* parent, wxWindowID id,
                         const wxPoint& pos, const wxSize& size, long style)
    : BasePage(host), FModel(model) {
  Init();
  Create(parent, id, pos, size, style);
}

void PageWelcome::Init() {
  BitmapLogo = nullptr;
  LabelTitle = nullptr;
  LabelSubTitle = nullptr;
  LabelDescription = nullptr;
  LabelCustomerName = nullptr;
  TextCustomerName = nullptr;
  LabelStart = nullptr;
}

bool PageWelcome::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  BasePage::Create(parent, id, pos, size, style);
  CreateControls();
  return true;
}

void PageWelcome::CreateControls() {
  auto* pageSizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(pageSizer);

  auto* logoSizer = new wxBoxSizer(wxVERTICAL);
  pageSizer->Add(logoSizer, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  BitmapLogo = new WXUtils::TransparentBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                                              "staticBitmap");
  logoSizer->Add(BitmapLogo, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  auto* textSizer = new wxBoxSizer(wxVERTICAL);
  pageSizer->Add(textSizer, 1, wxEXPAND | wxALL, 5);
  LabelTitle = newWelcomeText(this, wxDefaultSize, wxALIGN_CENTRE);
  textSizer->Add(LabelTitle, 0, wxEXPAND | wxALL, 5);
  LabelSubTitle = newWelcomeText(this, wxDefaultSize, wxALIGN_CENTRE);
  textSizer->Add(LabelSubTitle, 0, wxEXPAND | wxALL, 5);
  addWelcomeSpacer(textSizer);
  LabelDescription = newWelcomeText(this, wxDefaultSize, 0);
  textSizer->Add(LabelDescription, 1, wxEXPAND | wxALL, 5);
  addWelcomeSpacer(textSizer);

  auto* nameSizer = new wxBoxSizer(wxHORIZONTAL);
  textSizer->Add(nameSizer, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
  LabelCustomerName = newWelcomeText(this, wxSize(200, -1), wxST_NO_AUTORESIZE);
  nameSizer->Add(LabelCustomerName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  TextCustomerName = new wxTextCtrl(this, idTextCustomerName, wxEmptyString, wxDefaultPosition, wxSize(200, -1), 0,
                                    wxDefaultValidator, "text");
  nameSizer->Add(TextCustomerName, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  LabelStart = newWelcomeText(this, wxDefaultSize, 0);
  textSizer->Add(LabelStart, 1, wxEXPAND | wxALL, 5);
  addWelcomeSpacer(textSizer);
}

bool PageWelcome::customerNameEnabled() const {
  return host().oem()("Settings/CustomerNameEnabled")->value().getBool();
}

void PageWelcome::applyOEM() {
  PageHost& c = host();
  c.applyStyle(this, "Main");
  BitmapLogo->SetBitmap(WXUtils::bitmapFromOEM(c.oem()("UI/Graphics/PageWelcome/Logo")));
  c.applyStyle(LabelTitle, "GenericTitle");
  c.applyStyle(LabelSubTitle, "WelcomeSubTitle");
  for (wxWindow* window : {static_cast<wxWindow*>(LabelDescription), static_cast<wxWindow*>(LabelStart),
                           static_cast<wxWindow*>(LabelCustomerName), static_cast<wxWindow*>(TextCustomerName)})
    c.applyStyle(window, "GenericText");
  // The layout at the end of updateFromLNG closes the gap of a hidden row.
  const bool enabled = customerNameEnabled();
  LabelCustomerName->Show(enabled);
  TextCustomerName->Show(enabled);
}

void PageWelcome::updateFromLNG() {
  const Translation::VariableSet none;
  PageHost& c = host();
  LabelTitle->SetLabel(c.expandw("PageWelcome.Title", none));
  LabelSubTitle->SetLabel(c.expandw("PageWelcome.SubTitle", none));
  LabelDescription->SetLabel(c.expandw("PageWelcome.DescriptionText", none));
  LabelStart->SetLabel(c.expandw("PageWelcome.StartText", none));
  LabelCustomerName->SetLabel(c.expandw("PageWelcome.CustomerName", none));
  Layout();
  fitDescription();
}

void PageWelcome::fitDescription() {
  // Its own best size is one line per paragraph: the layout would give the
  // wrapped paragraphs only that much height plus a share of what is left,
  // and cut off the last lines.
  const int width = LabelDescription->GetSize().GetWidth();
  if (width <= 0) return;
  LabelDescription->fitToWidth(width, true);
  // No minimum width: the next size event may make the page narrower.
  LabelDescription->SetMinSize(wxSize(0, LabelDescription->GetMinSize().GetHeight()));
  Layout();
}

void PageWelcome::OnSize(wxSizeEvent& /*event*/) {
  WXUtils::runGuarded("PageWelcome::OnSize", [&] {
    Layout();
    fitDescription();
  });
}

bool PageWelcome::isNextEnabled() {
  if (!customerNameEnabled()) return true;
  return CustomerName::isAcceptable(TextCustomerName->GetValue().ToStdWstring());
}

void PageWelcome::OnTextCustomerNameUpdated(wxCommandEvent& event) {
  event.Skip();
  host().updateButtons();
  // Stored as typed (trimmed) even while Next refuses it: the controller
  // never joins a name that is not one folder name to the save folder.
  FModel.setCustomerName(CustomerName::trimmed(TextCustomerName->GetValue().ToStdWstring()));
}
