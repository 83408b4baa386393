#include "ListKeyRule.h"

ListKeyAction listKeyAction(const ListKeyFacts& facts) {
  switch (facts.FKey) {
    case ListKey::Other:
      return ListKeyAction::PassOn;
    case ListKey::Move:
      // With Shift the grid would extend a range, with Ctrl jump to a far
      // corner: a list of single choices does neither.
      return facts.FModifiers ? ListKeyAction::Ignore : ListKeyAction::MoveAndChoose;
    case ListKey::Space:
      if (facts.FModifiers) return ListKeyAction::PassOn;
      return facts.FCursorOnRow ? ListKeyAction::ChooseCursorRow : ListKeyAction::Ignore;
    case ListKey::Return:
      if (facts.FModifiers) return ListKeyAction::PassOn;
      // The row the cursor frames is what the user sees and means; the
      // grid's own Return would move down a row and choose that one.
      if (facts.FCursorOnRow && !facts.FCursorRowChosen) return ListKeyAction::ChooseCursorRow;
      return facts.FNextEnabled ? ListKeyAction::PressNext : ListKeyAction::Ignore;
  }
  return ListKeyAction::PassOn;
}
