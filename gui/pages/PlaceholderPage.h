#pragma once

#include "WizardFlow.h"
#include "pages/BasePage.h"

class wxStaticText;

// Stands in for a page whose own class is not built yet: an empty page
// showing the page's name, with every hook at its default.
class PlaceholderPage : public BasePage {
 public:
  PlaceholderPage(wxWindow* parent, EPage page, const wxPoint& pos, const wxSize& size, long style);

  void applyOEM() override {}
  void updateFromLNG() override;
  void updateButtons() override {}
  void updateState() override {}

 private:
  EPage FPage;
  wxStaticText* FName = nullptr;
};
