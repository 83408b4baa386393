#include "pages/PageFactory.h"

#include "pages/PageCompleted.h"
#include "pages/PageDevice.h"
#include "pages/PageReview.h"
#include "pages/PageSave.h"
#include "pages/PageScan.h"
#include "pages/PageTypeBrand.h"
#include "pages/PageWelcome.h"
#include "pages/PlaceholderPage.h"

#include <wx/intl.h>
#include <wx/toplevel.h>

namespace {

long styleOf(const PageSpec& spec) {
  if (spec.FStyle == PageStyle::TabTraversal) return wxTAB_TRAVERSAL;
  return wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL;
}

}  // namespace

BasePage* createPage(EPage page, wxWindow* parent) {
  const PageSpec* spec = pageSpec(page);
  if (!spec) return nullptr;
  const wxSize size(spec->FWidth, spec->FHeight);
  if (page == pgScan) return new PageScan(parent, spec->FWindowId, wxString(), wxDefaultPosition, size, styleOf(*spec));
  if (page == pgSave) return new PageSave(parent, spec->FWindowId, wxString(), wxDefaultPosition, size, styleOf(*spec));
  if (page == pgCompleted)
    return new PageCompleted(parent, spec->FWindowId, wxString(), wxDefaultPosition, size, styleOf(*spec));
  if (page == pgWelcome) return new PageWelcome(parent, spec->FWindowId, wxDefaultPosition, size, styleOf(*spec));
  if (page == pgDevice)
    return new PageDevice(parent, spec->FWindowId, wxString(), wxDefaultPosition, size, styleOf(*spec));
  if (page == pgTypeBrand)
    return new PageTypeBrand(parent, spec->FWindowId, wxString(), wxDefaultPosition, size, styleOf(*spec));
  if (page == pgReview) return new PageReview(parent, spec->FWindowId, wxDefaultPosition, size, styleOf(*spec));
  return new PlaceholderPage(parent, page, wxDefaultPosition, size, styleOf(*spec));
}

void refreshDeviceGrid(BasePage* devicePage) {
  if (auto* page = dynamic_cast<PageDevice*>(devicePage)) page->refreshList();
}
void startScan(BasePage* scanPage) {
  if (auto* page = dynamic_cast<PageScan*>(scanPage)) page->startScan();
}
void startSave(BasePage* savePage) {
  if (auto* page = dynamic_cast<PageSave*>(savePage)) page->startSave();
}
