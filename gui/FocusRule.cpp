#include "FocusRule.h"

bool focusNeedsHome(const FocusFacts& facts) {
  if (!facts.FAnywhere) return true;
  return facts.FInFrame && !facts.FUsable;
}
