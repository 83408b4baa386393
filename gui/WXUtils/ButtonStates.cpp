#include "WXUtils/ButtonStates.h"

namespace WXUtils {

bool PushButtonState::press(bool enabled) {
  if (FPushing || !enabled)
    return false;
  FPushing = true;
  return true;
}

bool PushButtonState::release() {
  if (!FPushing)
    return false;
  FPushing = false;
  return true;
}

ButtonRolePictures PushButtonState::rolePictures(bool pushing) {
  if (pushing)
    return {pPushing, pPushing, pPushing, pPushing, pDisabled};
  return {pNormal, pNormal, pNormal, pHover, pDisabled};
}

bool ToggleButtonState::setDown(bool down) {
  if (down == FDown)
    return false;
  FDown = down;
  return true;
}

bool ToggleButtonState::press(bool enabled) {
  if (!enabled)
    return false;
  FDown = !FDown;
  FPressed = true;
  return true;
}

bool ToggleButtonState::click(bool enabled) {
  if (FPressed) {
    FPressed = false;
    return false;
  }
  if (!enabled)
    return false;
  FDown = !FDown;
  return true;
}

const char* ToggleButtonState::stateName(int index) {
  static const char* const names[pictureCount] = {"UpNormal",   "UpHover",   "UpPushing", "DownNormal",
                                                  "DownHover",  "DownPushing", "Disabled"};
  if (index < 0 || index >= pictureCount)
    return "Unknown";
  return names[index];
}

ButtonRolePictures ToggleButtonState::rolePictures(bool down) {
  if (down)
    return {pDownNormal, pDownNormal, pDownNormal, pDownHover, pDisabled};
  return {pUpNormal, pUpNormal, pUpNormal, pUpHover, pDisabled};
}

LabelOrigin centredLabelOrigin(int centreX, int centreY, int textWidth, int textHeight) {
  return {centreX - textWidth / 2, centreY - textHeight / 2};
}

}  // namespace WXUtils
