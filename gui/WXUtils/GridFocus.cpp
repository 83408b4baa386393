#include "WXUtils/GridFocus.h"

#include <wx/grid.h>
#include <wx/settings.h>

namespace WXUtils {

namespace {
constexpr int focusedCursorWidth = 2;
}  // namespace

void keyboardFocusOnCells(wxGrid& grid) {
  grid.SetTabBehaviour(wxGrid::Tab_Leave);
  // GTK passes the focus into a container only when it takes none itself.
  grid.SetCanFocus(false);
  // The lists draw their rows themselves and hide the cursor's frame; while
  // the cells have the focus the frame shows where the cursor stands.
  wxWindow* cells = grid.GetGridWindow();
  const auto showCursor = [&grid](int width) {
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    grid.SetCellHighlightColour(highlight);
    // On a selected row the grid draws the frame in the selection's text
    // colour, which the rows' own drawing never uses.
    grid.SetSelectionForeground(highlight);
    grid.SetCellHighlightPenWidth(width);
    grid.SetCellHighlightROPenWidth(width);
    grid.ForceRefresh();
  };
  cells->Bind(wxEVT_SET_FOCUS, [showCursor](wxFocusEvent& event) {
    event.Skip();
    showCursor(focusedCursorWidth);
  });
  cells->Bind(wxEVT_KILL_FOCUS, [showCursor](wxFocusEvent& event) {
    event.Skip();
    showCursor(0);
  });
}

}  // namespace WXUtils
