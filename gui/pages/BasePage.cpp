#include "pages/BasePage.h"

wxIMPLEMENT_ABSTRACT_CLASS(BasePage, WXUtils::GradientPanel);

wxBEGIN_EVENT_TABLE(BasePage, WXUtils::GradientPanel)
wxEND_EVENT_TABLE()

bool BasePage::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  // The gradient is drawn over the whole panel at every size.
  if (!wxPanel::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, "panel")) return false;
  // Tab goes to the page's controls, never to the page itself.
  m_container.DisableSelfFocus();
  CreateControls();
  Centre(wxBOTH);
  return true;
}

// Pure green marks any part of the page that its own drawing leaves bare.
void BasePage::CreateControls() { SetBackgroundColour(wxColour(0, 255, 0)); }
