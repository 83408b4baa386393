#include "WXUtils/GridFocus.h"

#include <wx/grid.h>

namespace WXUtils {

void keyboardFocusOnCells(wxGrid& grid) {
  grid.SetTabBehaviour(wxGrid::Tab_Leave);
  // GTK passes the focus into a container only when it takes none itself.
  grid.SetCanFocus(false);
}

}  // namespace WXUtils
