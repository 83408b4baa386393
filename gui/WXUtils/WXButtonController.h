#pragma once

#include "WXUtils/ButtonStates.h"

#include <wx/bitmap.h>
#include <wx/event.h>

class wxAnyButton;

namespace WXUtils {

// What the push and toggle controllers share: the button they dress, the
// mouse and focus events they follow on it, and how their pictures reach
// the button's roles. Every handler lets the event go on to the toolkit and
// the owner. The kind's destructor must detach (wire(nullptr)) while the
// button still exists. GUI thread only.
class WXButtonController : public wxEvtHandler {
public:
  wxAnyButton* button() const { return FButton; }

protected:
  WXButtonController() = default;

  // Unbinds from the old button, then binds the left button's press and
  // release, the pointer leaving and focus changes on `button` (null: none).
  void wire(wxAnyButton* button);
  bool focused() const { return FFocused; }
  // Hands each role its picture (`display` indexed as the kind's states);
  // the focused button's hover picture carries the focus frame too.
  void showPictures(const wxBitmap* display, const ButtonRolePictures& roles);

  virtual void leftDown() = 0;
  virtual void leftUp() = 0;
  virtual void leftWindow() = 0;
  virtual void render() = 0;

private:
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnFocusChanged(wxFocusEvent& event);

  wxAnyButton* FButton = nullptr;
  bool FFocused = false;
};

}  // namespace WXUtils
