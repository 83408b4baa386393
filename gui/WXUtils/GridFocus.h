#pragma once

class wxGrid;

namespace WXUtils {

// Makes a list grid one stop of the Tab order: Tab reaches the cells (the
// window that takes the arrow keys and draws the cursor) and goes on to the
// next control from there; the arrow keys move within the list. The grid's
// own frame would otherwise take the focus as a stop of its own, unseen.
// While the cells have the focus, the cursor's cell (a row of a list) is
// framed in the highlight colour. The grid outlives its cells' handlers.
void keyboardFocusOnCells(wxGrid& grid);

}  // namespace WXUtils
