#include "WXUtils/WXPushButtonController.h"

#include "Configuration/OEM/Group.h"
#include "WXUtils/ButtonLabel.h"
#include "WXUtils/OEMStyling.h"

#include <wx/anybutton.h>

namespace WXUtils {

namespace {

const char* const pictureKeys[4] = {"Normal", "Hover", "Pushing", "Disabled"};
const char* const colourKeys[4] = {"NormalTextColor", "HoverTextColor", "PushingTextColor", "DisabledTextColor"};

}  // namespace

WXPushButtonController::~WXPushButtonController() {
  attach(nullptr);
}

void WXPushButtonController::attach(wxAnyButton* button) {
  FState.reset();
  wire(button);
  if (button)
    render();
}

void WXPushButtonController::applyOEM(const OEM::Group& group) {
  const wxBitmap fallback = group.valueExists("Default") ? bitmapFromOEM(group("Default")) : wxNullBitmap;
  wxBitmap pictures[4];
  for (int i = 0; i < 4; ++i)
    pictures[i] = group.valueExists(pictureKeys[i]) ? bitmapFromOEM(group(pictureKeys[i])) : fallback;
  const wxColour defaults[4] = {*wxBLACK, wxColour(0xDD, 0xDD, 0xDD), *wxBLACK, *wxBLACK};
  wxColour colours[4];
  for (int i = 0; i < 4; ++i)
    colours[i] = group.valueExists(colourKeys[i]) ? colourFromOEM(*group(colourKeys[i])) : defaults[i];
  const wxBitmap& normal = pictures[PushButtonState::pNormal];
  const int centreX = group.valueExists("TextCenterX") ? group("TextCenterX")->value().getInteger()
                      : normal.IsOk()                  ? normal.GetWidth() / 2
                                                       : 0;
  const int centreY = group.valueExists("TextCenterY") ? group("TextCenterY")->value().getInteger()
                      : normal.IsOk()                  ? normal.GetHeight() / 2
                                                       : 0;
  setBitmaps(pictures[0], pictures[1], pictures[2], pictures[3], colours[0], colours[1], colours[2], colours[3],
             centreX, centreY);
}

void WXPushButtonController::setBitmaps(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pushing,
                                        const wxBitmap& disabled, const wxColour& normalText,
                                        const wxColour& hoverText, const wxColour& pushingText,
                                        const wxColour& disabledText, int centreX, int centreY) {
  FSource[PushButtonState::pNormal] = normal;
  FSource[PushButtonState::pHover] = hover;
  FSource[PushButtonState::pPushing] = pushing;
  FSource[PushButtonState::pDisabled] = disabled;
  FTextColours[PushButtonState::pNormal] = normalText;
  FTextColours[PushButtonState::pHover] = hoverText;
  FTextColours[PushButtonState::pPushing] = pushingText;
  FTextColours[PushButtonState::pDisabled] = disabledText;
  FCentreX = centreX;
  FCentreY = centreY;
  FComposePending = true;
  if (button())
    render();
}

void WXPushButtonController::setLabel(const std::wstring& label) {
  FLabel = label;
  FComposePending = true;
  if (button())
    render();
}

void WXPushButtonController::render() {
  if (FComposePending) {
    for (int i = 0; i < 4; ++i)
      FDisplay[i] = FSource[i];
    if (!FLabel.empty()) {
      const wxSize extent = measureButtonLabel(FLabel, button()->GetFont());
      const LabelOrigin at = centredLabelOrigin(FCentreX, FCentreY, extent.GetWidth(), extent.GetHeight());
      for (int i = 0; i < 4; ++i)
        if (FDisplay[i].IsOk())
          drawLabel(FDisplay[i], FTextColours[i], at.x, at.y);
    }
    FComposePending = false;
  }
  showPictures(FDisplay, PushButtonState::rolePictures(FState.pushing()));
}

void WXPushButtonController::drawLabel(wxBitmap& picture, const wxColour& colour, int x, int y) const {
  picture = withButtonLabel(picture, FLabel, button()->GetFont(), colour, wxPoint(x, y));
}

void WXPushButtonController::leftDown() {
  if (FState.press(button()->IsEnabled()))
    render();
}

void WXPushButtonController::leftUp() {
  if (FState.release())
    render();
}

void WXPushButtonController::leftWindow() {
  if (FState.release())
    render();
}

}  // namespace WXUtils
