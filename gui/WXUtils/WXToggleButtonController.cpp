#include "WXUtils/WXToggleButtonController.h"

#include "Configuration/OEM/Group.h"
#include "Foundation/Log.h"
#include "WXUtils/FocusFrame.h"
#include "WXUtils/ButtonLabel.h"
#include "WXUtils/OEMStyling.h"

#include <wx/anybutton.h>

#include <string>

namespace WXUtils {

WXToggleButtonController::~WXToggleButtonController() {
  attach(nullptr);
}

void WXToggleButtonController::attach(wxAnyButton* button) {
  if (FButton) {
    FButton->Unbind(wxEVT_LEFT_DOWN, &WXToggleButtonController::OnLeftDown, this);
    FButton->Unbind(wxEVT_LEFT_UP, &WXToggleButtonController::OnLeftUp, this);
    FButton->Unbind(wxEVT_BUTTON, &WXToggleButtonController::OnClick, this);
    FButton->Unbind(wxEVT_KEY_DOWN, &WXToggleButtonController::OnKeyDown, this);
    FButton->Unbind(wxEVT_LEAVE_WINDOW, &WXToggleButtonController::OnLeaveWindow, this);
    FButton->Unbind(wxEVT_SET_FOCUS, &WXToggleButtonController::OnFocusChanged, this);
    FButton->Unbind(wxEVT_KILL_FOCUS, &WXToggleButtonController::OnFocusChanged, this);
    FButton = nullptr;
  }
  FButton = button;
  if (!FButton)
    return;
  FFocused = FButton->HasFocus();
  FButton->Bind(wxEVT_LEFT_DOWN, &WXToggleButtonController::OnLeftDown, this);
  FButton->Bind(wxEVT_LEFT_UP, &WXToggleButtonController::OnLeftUp, this);
  // Bound on the button: runs before the page's click handler reads isDown.
  FButton->Bind(wxEVT_BUTTON, &WXToggleButtonController::OnClick, this);
  FButton->Bind(wxEVT_KEY_DOWN, &WXToggleButtonController::OnKeyDown, this);
  FButton->Bind(wxEVT_LEAVE_WINDOW, &WXToggleButtonController::OnLeaveWindow, this);
  FButton->Bind(wxEVT_SET_FOCUS, &WXToggleButtonController::OnFocusChanged, this);
  FButton->Bind(wxEVT_KILL_FOCUS, &WXToggleButtonController::OnFocusChanged, this);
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
  if (FButton)
    render();
}

void WXToggleButtonController::setDown(bool down) {
  if (FState.setDown(down) && FButton)
    render();
}

void WXToggleButtonController::setLabel(const std::wstring& label) {
  FLabel = label;
  FComposePending = true;
  if (FButton)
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
  const ButtonRolePictures roles = ToggleButtonState::rolePictures(FState.down());
  // Plain calls: g++ 12 with -fsanitize=undefined loses `this` in a lambda
  // calling these setters through member pointers (null dereference).
  if (const wxBitmap& picture = FDisplay[roles[brLabel]]; picture.IsOk()) FButton->SetBitmapLabel(picture);
  if (const wxBitmap& picture = FDisplay[roles[brPressed]]; picture.IsOk()) FButton->SetBitmapPressed(picture);
  // The theme draws no focus around a borderless picture: the picture shows it.
  if (const wxBitmap& picture = FDisplay[roles[brFocus]]; picture.IsOk())
    FButton->SetBitmapFocus(withFocusFrame(picture));
  if (const wxBitmap& picture = FDisplay[roles[brHover]]; picture.IsOk())
    FButton->SetBitmapCurrent(FFocused ? withFocusFrame(picture) : picture);
  if (const wxBitmap& picture = FDisplay[roles[brDisabled]]; picture.IsOk()) FButton->SetBitmapDisabled(picture);
}

void WXToggleButtonController::drawLabel(wxBitmap& picture, int state) const {
  const wxSize extent = measureButtonLabel(FLabel, FFonts[state]);
  const LabelOrigin centred =
      centredLabelOrigin(picture.GetWidth() / 2, picture.GetHeight() / 2, extent.GetWidth(), extent.GetHeight());
  picture = withButtonLabel(picture, FLabel, FFonts[state], FTextColours[state],
                            wxPoint(centred.x + FLabelOffsetX, centred.y + FLabelOffsetY));
}

void WXToggleButtonController::OnLeftDown(wxMouseEvent& event) {
  LOG_DEBUG << "OnLeftDown";
  event.Skip();
  // Flipped now: the click the page reads comes with the release.
  if (FState.press(FButton->IsEnabled()))
    render();
}

void WXToggleButtonController::OnLeftUp(wxMouseEvent& event) {
  LOG_DEBUG << "OnLeftUp";
  event.Skip();
}

void WXToggleButtonController::OnKeyDown(wxKeyEvent& event) {
  event.Skip();
  // A click that follows a key comes without a press; a press dragged off
  // the button earlier never got its click.
  FState.pressEnded();
}

void WXToggleButtonController::OnClick(wxCommandEvent& event) {
  event.Skip();  // on to the page, which reads the new state
  // Space and Return click without a press: the keyboard flips here.
  if (FButton && FState.click(FButton->IsEnabled()))
    render();
}

void WXToggleButtonController::OnLeaveWindow(wxMouseEvent& event) {
  LOG_DEBUG << "OnLeaveWindow";
  event.Skip();
}

void WXToggleButtonController::log(Log::ObjectLogger&) const {}

void WXToggleButtonController::OnFocusChanged(wxFocusEvent& event) {
  event.Skip();
  FFocused = event.GetEventType() == wxEVT_SET_FOCUS;
  render();
}

}  // namespace WXUtils
