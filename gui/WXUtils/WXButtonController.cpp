#include "WXUtils/WXButtonController.h"

#include "WXUtils/FocusFrame.h"

#include <wx/anybutton.h>

namespace WXUtils {

void WXButtonController::wire(wxAnyButton* button) {
  if (FButton) {
    FButton->Unbind(wxEVT_LEFT_DOWN, &WXButtonController::OnLeftDown, this);
    FButton->Unbind(wxEVT_LEFT_UP, &WXButtonController::OnLeftUp, this);
    FButton->Unbind(wxEVT_LEAVE_WINDOW, &WXButtonController::OnLeaveWindow, this);
    FButton->Unbind(wxEVT_SET_FOCUS, &WXButtonController::OnFocusChanged, this);
    FButton->Unbind(wxEVT_KILL_FOCUS, &WXButtonController::OnFocusChanged, this);
  }
  FButton = button;
  if (!FButton)
    return;
  FFocused = FButton->HasFocus();
  FButton->Bind(wxEVT_LEFT_DOWN, &WXButtonController::OnLeftDown, this);
  FButton->Bind(wxEVT_LEFT_UP, &WXButtonController::OnLeftUp, this);
  FButton->Bind(wxEVT_LEAVE_WINDOW, &WXButtonController::OnLeaveWindow, this);
  FButton->Bind(wxEVT_SET_FOCUS, &WXButtonController::OnFocusChanged, this);
  FButton->Bind(wxEVT_KILL_FOCUS, &WXButtonController::OnFocusChanged, this);
}

void WXButtonController::showPictures(const wxBitmap* display, const ButtonRolePictures& roles) {
  // Plain calls: g++ 12 with -fsanitize=undefined loses `this` in a lambda
  // calling these setters through member pointers (null dereference).
  if (const wxBitmap& picture = display[roles[brLabel]]; picture.IsOk()) FButton->SetBitmapLabel(picture);
  if (const wxBitmap& picture = display[roles[brPressed]]; picture.IsOk()) FButton->SetBitmapPressed(picture);
  // The theme draws no focus around a borderless picture: the picture shows it.
  if (const wxBitmap& picture = display[roles[brFocus]]; picture.IsOk())
    FButton->SetBitmapFocus(withFocusFrame(picture));
  if (const wxBitmap& picture = display[roles[brHover]]; picture.IsOk())
    FButton->SetBitmapCurrent(FFocused ? withFocusFrame(picture) : picture);
  if (const wxBitmap& picture = display[roles[brDisabled]]; picture.IsOk()) FButton->SetBitmapDisabled(picture);
}

void WXButtonController::OnLeftDown(wxMouseEvent& event) {
  event.Skip();  // the toolkit's own press, hover and click handling stays
  leftDown();
}

void WXButtonController::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  leftUp();
}

void WXButtonController::OnLeaveWindow(wxMouseEvent& event) {
  event.Skip();
  leftWindow();
}

void WXButtonController::OnFocusChanged(wxFocusEvent& event) {
  event.Skip();
  FFocused = event.GetEventType() == wxEVT_SET_FOCUS;
  render();
}

}  // namespace WXUtils
