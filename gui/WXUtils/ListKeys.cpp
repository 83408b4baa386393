#include "WXUtils/ListKeys.h"

#include "ListKeyRule.h"
#include "WXUtils/GuardedHandler.h"

#include <wx/grid.h>

namespace WXUtils {

namespace {

ListKey listKeyOf(int code) {
  switch (code) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      return ListKey::Return;
    case WXK_SPACE:
      return ListKey::Space;
    case WXK_UP:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_HOME:
    case WXK_END:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD_PAGEUP:
    case WXK_NUMPAD_PAGEDOWN:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_END:
      return ListKey::Move;
    default:
      return ListKey::Other;
  }
}

}  // namespace

void chooseRowsWithKeys(wxGrid& grid, ListKeyHooks hooks) {
  grid.Bind(wxEVT_KEY_DOWN, [&grid, hooks](wxKeyEvent& event) {
    const int row = grid.GetGridCursorRow();
    ListKeyFacts facts;
    facts.FKey = listKeyOf(event.GetKeyCode());
    facts.FModifiers = event.HasAnyModifiers();
    facts.FCursorOnRow = row >= 0 && row < grid.GetNumberRows();
    facts.FCursorRowChosen = facts.FCursorOnRow && hooks.chosenRow() == row;
    facts.FNextEnabled = hooks.nextEnabled();
    switch (listKeyAction(facts)) {
      case ListKeyAction::PassOn:
      case ListKeyAction::MoveAndChoose:
        event.Skip();
        return;
      case ListKeyAction::Ignore:
        return;
      case ListKeyAction::PressNext:
        runGuarded("ListKeys::pressNext", [&] { hooks.pressNext(); });
        return;
      case ListKeyAction::ChooseCursorRow:
        runGuarded("ListKeys::choose", [&] {
          grid.SelectRow(row, false);
          hooks.choose(row);
        });
        return;
    }
  });
}

}  // namespace WXUtils
