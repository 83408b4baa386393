// The keys of the wizard's lists, without a display: a key chooses only the
// row it leaves the cursor on.
#include "ListKeyRule.h"

#include <gtest/gtest.h>

namespace ListKeyRuleTestFile {

namespace {

TEST(ListKeyRuleTest, AKeyChoosesOnlyTheRowUnderTheCursor) {
  struct Case {
    const char* name;
    ListKeyFacts facts;
    ListKeyAction expected;
  };
  const ListKey ret = ListKey::Return, space = ListKey::Space, move = ListKey::Move;
  const Case cases[] = {
      // Nothing chosen: Return chooses the framed row instead of moving on to
      // the next one, which the grid would choose.
      {"return, nothing chosen", {.FKey = ret, .FCursorOnRow = true}, ListKeyAction::ChooseCursorRow},
      {"return, no rows", {.FKey = ret}, ListKeyAction::Ignore},
      {"return, chosen, next on",
       {.FKey = ret, .FCursorOnRow = true, .FCursorRowChosen = true, .FNextEnabled = true},
       ListKeyAction::PressNext},
      {"return, chosen, next off", {.FKey = ret, .FCursorOnRow = true, .FCursorRowChosen = true},
       ListKeyAction::Ignore},
      {"return, another row chosen",
       {.FKey = ret, .FCursorOnRow = true, .FNextEnabled = true},
       ListKeyAction::ChooseCursorRow},
      {"ctrl+return", {.FKey = ret, .FModifiers = true, .FCursorOnRow = true}, ListKeyAction::PassOn},
      {"space", {.FKey = space, .FCursorOnRow = true}, ListKeyAction::ChooseCursorRow},
      {"space, no rows", {.FKey = space}, ListKeyAction::Ignore},
      // The choice follows the cursor, so it stays highlighted.
      {"arrow", {.FKey = move, .FCursorOnRow = true, .FCursorRowChosen = true}, ListKeyAction::MoveAndChoose},
      {"arrow, nothing chosen", {.FKey = move, .FCursorOnRow = true}, ListKeyAction::MoveAndChoose},
      // Shift would extend a range of rows: a list of single choices has none.
      {"shift+arrow", {.FKey = move, .FModifiers = true, .FCursorOnRow = true}, ListKeyAction::Ignore},
      {"tab", {.FKey = ListKey::Other, .FCursorOnRow = true}, ListKeyAction::PassOn},
  };
  for (const Case& c : cases) EXPECT_EQ(listKeyAction(c.facts), c.expected) << c.name;
}

}  // namespace

}  // namespace ListKeyRuleTestFile
