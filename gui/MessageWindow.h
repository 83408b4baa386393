#pragma once

#include <wx/dialog.h>

#include <map>

class wxBoxSizer;
class wxStaticText;

// The program's own modal message box, styled from the OEM file and
// translated like every other window. VXController::messageBox creates one,
// calls show once and destroys it. The answer is the flag of the pressed
// button (EMessageFlag); the close box or Escape answers wxID_CANCEL (5101),
// which equals no flag.
class MessageWindow : public wxDialog {
 public:
  MessageWindow() { Init(); }
  MessageWindow(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style) {
    Init();
    Create(parent, id, caption, pos, size, style);
  }

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);

  // Builds the buttons of `flags`, shows the window modally and answers the
  // flag of the pressed button.
  int show(const wxString& message, const wxString& caption, unsigned flags);
  // A label of its own for the button of `flag` (instead of "MessageBox.*");
  // set before show.
  void setButtonLabel(unsigned flag, const wxString& label) { FButtonLabels[flag] = label; }

  void onButton(wxCommandEvent& event);

  // The message as given to show, before it was wrapped into lines.
  const wxString& message() const { return FMessage; }

  static bool ShowToolTips() { return true; }
  wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
  wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

 private:
  void Init();
  void CreateControls();
  void OnCreate(wxWindowCreateEvent& event) { event.Skip(); }
  void setMessage(const wxString& message);

  wxStaticText* FMessageText;
  wxBoxSizer* FButtonSizer;
  std::map<int, int> FButtonFlags;
  std::map<unsigned, wxString> FButtonLabels;
  wxString FMessage;

  wxDECLARE_DYNAMIC_CLASS(MessageWindow);
  wxDECLARE_EVENT_TABLE();
};
