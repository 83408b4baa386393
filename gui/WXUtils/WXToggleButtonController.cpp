#include "WXUtils/WXToggleButtonController.h"

#include "Configuration/OEM/Group.h"
#include "Foundation/Log.h"
#include "WXUtils/ButtonLabel.h"
#include "WXUtils/OEMStyling.h"

#include <wx/anybutton.h>

#include <string>

namespace WXUtils {

WXToggleButtonController::~WXToggleButtonController() {
  attach(nullptr);
}

void WXToggleButtonController::attach(wxAnyButton* button) {
  if (this->button()) {
    this->button()->Unbind(wxEVT_BUTTON, &WXToggleButtonController::OnClick, this);
    this->button()->Unbind(wxEVT_KEY_DOWN, &WXToggleButtonController::OnKeyDown, this);
  }
  wire(button);
  if (!button)
    return;
  // Bound on the button: runs before the page's click handler reads isDown.
  button->Bind(wxEVT_BUTTON, &WXToggleButtonController::OnClick, this);
  button->Bind(wxEVT_KEY_DOWN, &WXToggleButtonController::OnKeyDown, this);
  FComposePending = true;
  render();
}

void WXToggleButtonController::applyOEM(const OEM::Group& group) {
  for (int i = 0; i < stateCount; ++i) {
    const std::string name = stateName(i);
    if (group.valueExists(name))
      FSource[i] = bitmapFromOEM(group(name));
    if (group.valueExists(name + "TextColor"))
      FTextColours[i] = colourFromOEM(*group(name + "TextColor"));
    // Unlike pictures and colours, a font without any matching group is reset.
    const std::string own = name + "Font";
    const char* const sideGroup = i <= ToggleButtonState::pUpPushing     ? "UpFont"
                                  : i <= ToggleButtonState::pDownPushing ? "DownFont"
                                                                         : nullptr;
    if (group.groupExists(own))
      FFonts[i] = fontFromOEM(group.group(own));
    else if (sideGroup && group.groupExists(sideGroup))
      FFonts[i] = fontFromOEM(group.group(sideGroup));
    else if (group.groupExists("Font"))
      FFonts[i] = fontFromOEM(group.group("Font"));
    else
      FFonts[i] = wxFont();
  }
  FComposePending = true;
  if (button())
    render();
}

void WXToggleButtonController::setDown(bool down) {
  if (FState.setDown(down) && button())
    render();
}

void WXToggleButtonController::setLabel(const std::wstring& label) {
  FLabel = label;
  FComposePending = true;
  if (button())
    render();
}

void WXToggleButtonController::render() {
  // Compose pending is never cleared: every render composes anew.
  if (FComposePending) {
    for (int i = 0; i < stateCount; ++i) {
      FDisplay[i] = FSource[i];
      if (!FLabel.empty() && FDisplay[i].IsOk())
        drawLabel(FDisplay[i], i);
    }
  }
  showPictures(FDisplay, ToggleButtonState::rolePictures(FState.down()));
}

void WXToggleButtonController::drawLabel(wxBitmap& picture, int state) const {
  const wxSize extent = measureButtonLabel(FLabel, FFonts[state]);
  const LabelOrigin centred =
      centredLabelOrigin(picture.GetWidth() / 2, picture.GetHeight() / 2, extent.GetWidth(), extent.GetHeight());
  picture = withButtonLabel(picture, FLabel, FFonts[state], FTextColours[state],
                            wxPoint(centred.x + FLabelOffsetX, centred.y + FLabelOffsetY));
}

void WXToggleButtonController::leftDown() {
  LOG_DEBUG << "OnLeftDown";
  // Flipped now: the click the page reads comes with the release.
  if (FState.press(button()->IsEnabled()))
    render();
}

void WXToggleButtonController::leftUp() { LOG_DEBUG << "OnLeftUp"; }

void WXToggleButtonController::OnKeyDown(wxKeyEvent& event) {
  event.Skip();
  // A click that follows a key comes without a press; a press dragged off
  // the button earlier never got its click.
  FState.pressEnded();
}

void WXToggleButtonController::OnClick(wxCommandEvent& event) {
  event.Skip();  // on to the page, which reads the new state
  // Space and Return click without a press: the keyboard flips here.
  if (button() && FState.click(button()->IsEnabled()))
    render();
}

void WXToggleButtonController::leftWindow() { LOG_DEBUG << "OnLeaveWindow"; }

void WXToggleButtonController::log(Log::ObjectLogger&) const {}

}  // namespace WXUtils
