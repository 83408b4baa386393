#pragma once

#include "WXUtils/ButtonStates.h"
#include "WXUtils/WXButtonController.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>

#include <string>

class wxAnyButton;

namespace OEM {
class Group;
}

namespace WXUtils {

// Gives an ordinary bitmap button the branded look of an OEM group: normal,
// hover, pushing and disabled pictures, an optional label drawn onto them in
// a colour per state, and the pushing picture while the left mouse button is
// held on the enabled button. Not a window and sends no event of its own: the
// owner (a page, as a member) handles the button's click. It must be
// destroyed or detached while its button still exists. GUI thread only.
class WXPushButtonController : public WXButtonController {
public:
  WXPushButtonController() = default;
  ~WXPushButtonController() override;

  // Null detaches; the old button keeps the pictures it had.
  void attach(wxAnyButton* button);
  // "Default" stands in for a missing "Normal", "Hover", "Pushing" or
  // "Disabled"; "NormalTextColor" .. "DisabledTextColor" (black, light grey
  // 0xDDDDDD for hover); "TextCenterX"/"TextCenterY" (the normal picture's centre).
  void applyOEM(const OEM::Group& group);
  void setBitmaps(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pushing,
                  const wxBitmap& disabled, const wxColour& normalText, const wxColour& hoverText,
                  const wxColour& pushingText, const wxColour& disabledText, int centreX, int centreY);
  void setLabel(const std::wstring& label);
  bool isPushing() const { return FState.pushing(); }

private:
  void render() override;
  void drawLabel(wxBitmap& picture, const wxColour& colour, int x, int y) const;
  void leftDown() override;
  void leftUp() override;
  void leftWindow() override;

  wxBitmap FSource[4];   // normal, hover, pushing, disabled
  wxBitmap FDisplay[4];  // the same with the label drawn on
  wxColour FTextColours[4];
  int FCentreX = 0;
  int FCentreY = 0;
  PushButtonState FState;
  bool FComposePending = false;
  std::wstring FLabel;
};

}  // namespace WXUtils
