// Window geometry of the GUI controller's window services.
#include "GUIControllerWindows.h"

#include "Application/GUIController.h"

#include <wx/listctrl.h>
#include <wx/splitter.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace Application {

void GUIControllerWindows::saveWindowGeometry(wxWindow* window, const std::string& name) {
  const wxPoint position = window->GetPosition();
  const wxSize size = window->GetSize();
  FController.storeWindowGeometry(name, {position.x, position.y, size.x, size.y});
}

void GUIControllerWindows::restoreWindowGeometry(wxWindow* window, const std::string& name) {
  const std::optional<WindowGeometry> geometry = FController.storedWindowGeometry(name);
  if (!geometry) return;
  window->Move(geometry->FX, geometry->FY);
  // A window the user cannot resize keeps the size it was built with.
  if (window->GetWindowStyleFlag() & wxRESIZE_BORDER) window->SetSize(geometry->FWidth, geometry->FHeight);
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
