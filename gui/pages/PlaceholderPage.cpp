#include "pages/PlaceholderPage.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

PlaceholderPage::PlaceholderPage(wxWindow* parent, EPage page, const wxPoint& pos, const wxSize& size, long style)
    : FPage(page) {
  const PageSpec* spec = pageSpec(page);
  Create(parent, spec ? spec->FWindowId : wxID_ANY, pos, size, style);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  FName = new wxStaticText(this, wxID_STATIC, "Static text", wxDefaultPosition, wxDefaultSize,
                           wxALIGN_CENTRE_HORIZONTAL);
  sizer->AddStretchSpacer();
  sizer->Add(FName, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  sizer->AddStretchSpacer();
  SetSizer(sizer);
}

void PlaceholderPage::updateFromLNG() { FName->SetLabel(pageName(FPage)); }
