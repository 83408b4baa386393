#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

class wxStaticBitmap;

// The borderless start-up picture ("UI/Graphics/WindowSplash/Splash"). It
// closes itself once, "Settings/SplashDisplayTime" seconds after it was
// built; the wizard controller shows it and keeps no pointer to it.
class WindowSplash : public wxDialog {
 public:
  WindowSplash();
  WindowSplash(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
               long style);
  ~WindowSplash() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
              long style);
  void createControls();

  void OnTimer(wxTimerEvent& event);
  void OnCloseWindow(wxCloseEvent& event);

  // Whether the OEM file asks for a splash: both values present and a
  // display time above 0 seconds.
  static bool isWanted();

 private:
  wxStaticBitmap* splashBitmap = nullptr;
  // Without an owner: its events go to the timer itself, bound to OnTimer.
  wxTimer* closeTimer;

  wxDECLARE_DYNAMIC_CLASS(WindowSplash);
  wxDECLARE_EVENT_TABLE();
};
