#pragma once

#include <functional>

class wxGrid;

namespace WXUtils {

// What a one-column list grid needs to follow listKeyAction (ListKeyRule.h).
struct ListKeyHooks {
  std::function<int()> chosenRow;       // the row chosen now, -1 for none
  std::function<void(int row)> choose;  // makes the row the chosen one
  std::function<bool()> nextEnabled;
  std::function<void()> pressNext;
};

// Return, Space and the moving keys of the grid go through listKeyAction.
// Moves are left to the grid, whose select-cell event then chooses the row
// (the page's own handler). The grid outlives its key handler.
void chooseRowsWithKeys(wxGrid& grid, ListKeyHooks hooks);

}  // namespace WXUtils
