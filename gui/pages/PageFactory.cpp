#include "pages/PageFactory.h"

#include "pages/PageCompleted.h"
#include "pages/PageDevice.h"
#include "pages/PageReview.h"
#include "pages/PageSave.h"
#include "pages/PageScan.h"
#include "pages/PageTypeBrand.h"
#include "pages/PageWelcome.h"
#include "pages/PlaceholderPage.h"
#include "VXController.h"

#include <wx/intl.h>
#include <wx/toplevel.h>

namespace {

long styleOf(const PageSpec& spec) {
  if (spec.FStyle == PageStyle::TabTraversal) return wxTAB_TRAVERSAL;
  return wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL;
}

}  // namespace

BasePage* createPage(EPage page, wxWindow* parent, VXController& controller) {
  const PageSpec* spec = pageSpec(page);
  if (!spec) return nullptr;
  const wxSize size(spec->FWidth, spec->FHeight);
  const long style = styleOf(*spec);
  const wxWindowID id = spec->FWindowId;
  if (page == pgScan) return new PageScan(controller, controller, parent, id, wxDefaultPosition, size, style);
  if (page == pgSave) return new PageSave(controller, controller, parent, id, wxDefaultPosition, size, style);
  if (page == pgCompleted)
    return new PageCompleted(controller, controller, parent, id, wxDefaultPosition, size, style);
  if (page == pgWelcome) return new PageWelcome(controller, controller, parent, id, wxDefaultPosition, size, style);
  if (page == pgDevice) return new PageDevice(controller, controller, parent, id, wxDefaultPosition, size, style);
  if (page == pgTypeBrand)
    return new PageTypeBrand(controller, controller, parent, id, wxDefaultPosition, size, style);
  if (page == pgReview)
    return new PageReview(controller, controller, parent, id, wxDefaultPosition, size, style);
  return new PlaceholderPage(parent, page, wxDefaultPosition, size, style);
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
