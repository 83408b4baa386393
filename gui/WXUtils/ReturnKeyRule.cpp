#include "WXUtils/ReturnKeyRule.h"

namespace WXUtils {

bool returnPressesDefault(ReturnFocus focus, bool defaultUsable) {
  if (!defaultUsable) return false;
  return focus != ReturnFocus::OtherButton && focus != ReturnFocus::OwnEnter;
}

}  // namespace WXUtils
