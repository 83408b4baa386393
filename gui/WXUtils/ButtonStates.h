#pragma once

#include <array>

namespace WXUtils {

// The picture roles of a toolkit bitmap button that the button controllers fill.
enum EButtonRole { brLabel, brPressed, brFocus, brHover, brDisabled };
constexpr int buttonRoleCount = 5;

// For each role, the index of the controller's state picture handed to it.
using ButtonRolePictures = std::array<int, buttonRoleCount>;

// The push button controller's phases. Its pictures are indexed normal 0,
// hover 1, pushing 2, disabled 3. GUI thread only, like its controller.
class PushButtonState {
public:
  enum EPicture { pNormal, pHover, pPushing, pDisabled };

  bool pushing() const { return FPushing; }
  // Left button down: true when the pushing phase starts and the button must
  // show it. A disabled button, or one already pushed, stays as it is.
  bool press(bool enabled);
  // Left button up, or the pointer leaving: true when the pushing phase ends.
  bool release();
  // Attaching to a button, or detaching, ends a pushing phase silently.
  void reset() { FPushing = false; }

  static ButtonRolePictures rolePictures(bool pushing);

private:
  bool FPushing = false;
};

// The toggle button controller's up and down states. Its pictures are indexed
// as stateName lists them.
class ToggleButtonState {
public:
  enum EPicture { pUpNormal, pUpHover, pUpPushing, pDownNormal, pDownHover, pDownPushing, pDisabled };
  static constexpr int pictureCount = 7;

  bool down() const { return FDown; }
  // True when the state changed (a render follows).
  bool setDown(bool down);
  // Left button down flips an enabled button at once, before the toolkit's
  // click (which comes with the release) reaches the page. True when flipped.
  bool press(bool enabled);
  // The toolkit's click, before the page reads the state: the click of a
  // press flips nothing more; one without a press (Space or Return on the
  // focused button) flips an enabled button. True when flipped.
  bool click(bool enabled);
  // A key goes to the button: a click now comes without a press, and a
  // press dragged off the button earlier never got its click.
  void pressEnded() { FPressed = false; }

  // "UpNormal" .. "Disabled", "Unknown" for any other index: the OEM key of
  // the state's picture and the prefix of its colour and font keys.
  static const char* stateName(int index);
  // The pushing pictures are never handed out: the toggle has no pressed phase.
  static ButtonRolePictures rolePictures(bool down);

private:
  bool FDown = false;
  bool FPressed = false;  // flipped by a press whose click has not come yet
};

// Top-left corner of a label of textWidth x textHeight centred on (centreX,
// centreY); halves truncate toward zero, as the pictures were designed for.
struct LabelOrigin {
  int x;
  int y;
};
LabelOrigin centredLabelOrigin(int centreX, int centreY, int textWidth, int textHeight);

}  // namespace WXUtils
