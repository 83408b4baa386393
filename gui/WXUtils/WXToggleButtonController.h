#pragma once

#include "WXUtils/ButtonStates.h"
#include "WXUtils/WXButtonController.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/font.h>

#include <string>

class wxAnyButton;

namespace Log {
class ObjectLogger;
}

namespace OEM {
class Group;
}

namespace WXUtils {

// Turns an ordinary bitmap button into an up/down toggle whose whole look
// comes from an OEM group (pictures, label colours and fonts per state, see
// ToggleButtonState::stateName). The state flips on the press of the left
// button, or on a click without one (Space or Return on the focused button),
// before the owner's click handler, which reads the new state with isDown.
// Not a window; it must be destroyed or detached while its button still
// exists. GUI thread only.
class WXToggleButtonController : public WXButtonController {
public:
  WXToggleButtonController() = default;
  ~WXToggleButtonController() override;

  // Null detaches; the old button keeps the pictures it had.
  void attach(wxAnyButton* button);
  // A missing picture or colour keeps what the state had; a font falls back
  // to "UpFont"/"DownFont", then "Font", else none.
  void applyOEM(const OEM::Group& group);
  void setDown(bool down);
  bool isDown() const { return FState.down(); }
  void setLabel(const std::wstring& label);

  static const char* stateName(int index) { return ToggleButtonState::stateName(index); }

  void log(Log::ObjectLogger& logger) const;

private:
  void render() override;
  void drawLabel(wxBitmap& picture, int state) const;
  void leftDown() override;
  void leftUp() override;
  void leftWindow() override;
  void OnClick(wxCommandEvent& event);
  void OnKeyDown(wxKeyEvent& event);

  static constexpr int stateCount = ToggleButtonState::pictureCount;

  wxBitmap FDisplay[stateCount];
  wxBitmap FSource[stateCount];
  wxColour FTextColours[stateCount] = {*wxBLACK, *wxBLACK, *wxBLACK, *wxBLACK, *wxBLACK, *wxBLACK, *wxBLACK};
  wxFont FFonts[stateCount];
  std::wstring FLabel;
  ToggleButtonState FState;
  bool FComposePending = false;
  int FLabelOffsetX = 0;
  int FLabelOffsetY = 0;
};

}  // namespace WXUtils
