// Window geometry of the GUI controller (declared in Application/GUIController.h).
#include "Application/GUIController.h"

#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace Application {

void GUIController::saveWindowGeometry(wxWindow* window, const std::string& name) {
  const wxPoint position = window->GetPosition();
  const wxSize size = window->GetSize();
  storeWindowGeometry(name, {position.x, position.y, size.x, size.y});
}

void GUIController::restoreWindowGeometry(wxWindow* window, const std::string& name) {
  const std::optional<WindowGeometry> geometry = storedWindowGeometry(name);
  if (!geometry) return;
  window->Move(geometry->FX, geometry->FY);
  // A window the user cannot resize keeps the size it was built with.
  if (window->GetWindowStyleFlag() & wxRESIZE_BORDER) window->SetSize(geometry->FWidth, geometry->FHeight);
}

void GUIController::saveSashPosition(wxSplitterWindow* splitter, const std::string& name) {
  storeIntegerSetting("Windows/" + name + "/SashPosition", splitter->GetSashPosition());
}

void GUIController::restoreSashPosition(wxSplitterWindow* splitter, const std::string& name) {
  splitter->SetSashPosition(integerSetting("Windows/" + name + "/SashPosition", splitter->GetSashPosition()), true);
}

void GUIController::saveColumnWidths(wxListCtrl* list, const std::string& name) {
  for (int column = 0; column < list->GetColumnCount(); ++column)
    storeIntegerSetting(columnWidthKey(name, column), list->GetColumnWidth(column));
}

void GUIController::restoreColumnWidths(wxListCtrl* list, const std::string& name) {
  for (int column = 0; column < list->GetColumnCount(); ++column)
    list->SetColumnWidth(column, integerSetting(columnWidthKey(name, column), list->GetColumnWidth(column)));
}

}  // namespace Application
