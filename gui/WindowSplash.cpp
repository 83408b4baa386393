#include "WindowSplash.h"

#include "Application/Controller.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/Value.h"
#include "WXUtils/OEMStyling.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <algorithm>
#include <limits>

namespace {

constexpr char splashPicture[] = "UI/Graphics/WindowSplash/Splash";
constexpr char splashSeconds[] = "Settings/SplashDisplayTime";

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(WindowSplash, wxDialog);

wxBEGIN_EVENT_TABLE(WindowSplash, wxDialog)
  EVT_CLOSE(WindowSplash::OnCloseWindow)
wxEND_EVENT_TABLE()

WindowSplash::WindowSplash() : closeTimer(new wxTimer) {}

WindowSplash::WindowSplash(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
    : closeTimer(new wxTimer) {
  Create(parent, id, caption, pos, size, style);
}

WindowSplash::~WindowSplash() { delete closeTimer; }

bool WindowSplash::isWanted() {
  const OEM::Configuration& oem = Application::globalController->oem();
  if (!oem.valueExists(splashPicture) || !oem.valueExists(splashSeconds)) return false;
  // A value of another type reads as -1, so it shows no splash either.
  return oem(splashSeconds)->value().getInteger() > 0;
}

bool WindowSplash::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
  createControls();
  if (GetSizer()) GetSizer()->SetSizeHints(this);
  Centre(wxBOTH);
  return true;
}

void WindowSplash::createControls() {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  splashBitmap = new wxStaticBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
  sizer->Add(splashBitmap, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  // The caller checked both values (isWanted); a picture that does not
  // decode leaves the control empty.
  const OEM::Configuration& oem = Application::globalController->oem();
  splashBitmap->SetBitmap(WXUtils::bitmapFromOEM(oem(splashPicture)));
  Fit();
  closeTimer->Bind(wxEVT_TIMER, &WindowSplash::OnTimer, this);
  // Seconds; a time too long for the timer's milliseconds is capped there.
  const int seconds = std::min(oem(splashSeconds)->value().getInteger(), std::numeric_limits<int>::max() / 1000);
  closeTimer->Start(seconds * 1000, wxTIMER_CONTINUOUS);
}

void WindowSplash::OnTimer(wxTimerEvent& /*event*/) {
  closeTimer->Stop();
  Close(false);
}

void WindowSplash::OnCloseWindow(wxCloseEvent& event) {
  // The dialog's default close handling takes it off the screen.
  event.Skip();
}
