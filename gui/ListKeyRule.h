#pragma once

// What a key does in the wizard's one-column lists (the camera brands, the
// devices). The choice follows the cursor: a key chooses only the row it
// leaves the cursor on, so nothing out of sight is ever chosen. Plain logic:
// the page gathers the facts and carries out the answer.
enum class ListKey {
  Return,  // Return or the keypad's Enter
  Space,
  Move,    // Up, Down, Page Up, Page Down, Home, End
  Other,   // Tab, Left, Right, letters ...
};

enum class ListKeyAction {
  PassOn,         // the grid and the frame handle the key as usual
  Ignore,         // the key is swallowed: nothing moves, nothing is chosen
  PressNext,      // the wizard's default button, as Return does elsewhere
  ChooseCursorRow,  // choose the row under the cursor; the cursor stays
  MoveAndChoose,  // the grid moves its cursor; the row it lands on is chosen
};

struct ListKeyFacts {
  ListKey FKey = ListKey::Other;
  bool FModifiers = false;        // Shift, Ctrl or Alt held
  bool FCursorOnRow = false;      // the cursor stands on one of the rows
  bool FCursorRowChosen = false;  // ... and that row is the chosen one
  bool FNextEnabled = false;
};

ListKeyAction listKeyAction(const ListKeyFacts& facts);
