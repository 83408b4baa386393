// Window geometry of the GUI controller's window services.
#include "GUIControllerWindows.h"

#include "Application/GUIController.h"
#include "WindowPlacementRule.h"

#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>

namespace Application {

void GUIControllerWindows::saveWindowGeometry(wxWindow* window, const std::string& name) {
  const wxPoint position = window->GetPosition();
  const wxSize size = window->GetSize();
  FController.storeWindowGeometry(name, {position.x, position.y, size.x, size.y});
}

namespace {

// The work area of the display that holds the point, else of the window's
// display, else of the first.
ScreenRect workAreaAt(const wxPoint& point, const wxWindow* window) {
  int index = wxDisplay::GetFromPoint(point);
  if (index == wxNOT_FOUND) index = wxDisplay::GetFromWindow(window);
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  return {area.x, area.y, area.width, area.height};
}

// The window's own least size (the size its pages are laid out for), else
// the size it has now.
PlacementFacts placementFacts(const wxWindow* window) {
  PlacementFacts facts;
  const wxSize least = window->GetMinSize();
  const wxSize built = least.IsFullySpecified() ? least : window->GetSize();
  facts.builtWidth = built.x;
  facts.builtHeight = built.y;
  facts.resizable = (window->GetWindowStyleFlag() & wxRESIZE_BORDER) != 0;
  return facts;
}

void applyPlacement(wxWindow* window, const Placement& placement) {
  // Only a least size the window asked for is fitted to the screen.
  if (placement.minWidth > 0 && window->GetMinSize().IsFullySpecified())
    window->SetMinSize(wxSize(placement.minWidth, placement.minHeight));
  const ScreenRect& frame = placement.frame;
  const wxRect rect(frame.x, frame.y, frame.width, frame.height);
  if (window->GetRect() != rect) window->SetSize(rect);
}

}  // namespace

void GUIControllerWindows::restoreWindowGeometry(wxWindow* window, const std::string& name) {
  const std::optional<WindowGeometry> geometry = FController.storedWindowGeometry(name);
  if (!geometry) return;
  PlacementFacts facts = placementFacts(window);
  facts.stored = ScreenRect{geometry->FX, geometry->FY, geometry->FWidth, geometry->FHeight};
  // The display the saved frame stood on, if this machine still has it.
  const auto middle = [](int start, int length) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(start) + length / 2, INT_MIN, INT_MAX));
  };
  const wxPoint centre(middle(geometry->FX, geometry->FWidth), middle(geometry->FY, geometry->FHeight));
  facts.workArea = workAreaAt(centre, window);
  applyPlacement(window, placeWindow(facts));
}

void GUIControllerWindows::keepOnScreen(wxWindow* window) {
  PlacementFacts facts = placementFacts(window);
  const wxRect now = window->GetRect();
  facts.stored = ScreenRect{now.x, now.y, now.width, now.height};
  facts.workArea = workAreaAt(wxPoint(now.x + now.width / 2, now.y + now.height / 2), window);
  applyPlacement(window, placeWindow(facts));
}

void GUIControllerWindows::saveSashPosition(wxSplitterWindow* splitter, const std::string& name) {
  FController.storeIntegerSetting("Windows/" + name + "/SashPosition", splitter->GetSashPosition());
}

void GUIControllerWindows::restoreSashPosition(wxSplitterWindow* splitter, const std::string& name) {
  splitter->SetSashPosition(FController.integerSetting("Windows/" + name + "/SashPosition", splitter->GetSashPosition()), true);
}

void GUIControllerWindows::saveColumnWidths(wxListCtrl* list, const std::string& name) {
  for (int column = 0; column < list->GetColumnCount(); ++column)
    FController.storeIntegerSetting(GUIController::columnWidthKey(name, column), list->GetColumnWidth(column));
}

void GUIControllerWindows::restoreColumnWidths(wxListCtrl* list, const std::string& name) {
  for (int column = 0; column < list->GetColumnCount(); ++column)
    list->SetColumnWidth(column, FController.integerSetting(GUIController::columnWidthKey(name, column), list->GetColumnWidth(column)));
}

}  // namespace Application
