#pragma once

#include "MessageContent.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>

class wxBoxSizer;
class wxStaticText;
class WizardHost;

// The program's own modal message box, styled from the OEM file and
// translated like every other window. VXController::messageBox creates one,
// calls show once and destroys it. The answer is the flag of the pressed
// button (EMessageFlag); the close box answers wxID_CANCEL (5101), which
// equals no flag; Escape presses the button messageButtons marks for it.
// A follower (setFollower) keeps a question true to a state that changes
// behind it.
class MessageWindow : public wxDialog {
 public:
  // How often a follower is asked.
  static constexpr int followIntervalMs = 100;

  // The wizard that opens the window outlives it.
  MessageWindow(WizardHost& wizard, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style)
      : FWizard(wizard) {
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
  void setButtonLabel(unsigned flag, const std::wstring& label) { FButtonLabels[flag] = label; }
  // Asked every followIntervalMs while the window is up (see MessageFollowUp);
  // set before show.
  void setFollower(MessageFollower follower) { FFollower = std::move(follower); }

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
  // Widens the window until its title stands whole in the title bar.
  void fitTitle();
  // The buttons of `flags` in place of those shown, the default one focused.
  void buildButtons(unsigned flags);
  void OnFollowTimer(wxTimerEvent& event);
  // Escape presses the button messageButtons marks for it.
  void OnCharHook(wxKeyEvent& event);

  WizardHost& FWizard;
  wxStaticText* FMessageText;
  wxBoxSizer* FButtonSizer;
  std::map<int, int> FButtonFlags;
  std::map<unsigned, std::wstring> FButtonLabels;
  wxString FMessage;
  int FEscapeButtonId = wxID_NONE;
  MessageFollower FFollower;
  MessageContent FShown;
  wxTimer FFollowTimer;

  wxDECLARE_CLASS(MessageWindow);
  wxDECLARE_EVENT_TABLE();
};
