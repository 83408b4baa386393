#include "GUIControllerWX.h"

#include "Configuration/OEM/Value.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/WXLogHandler.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <utility>

namespace Application {

void GUIControllerWXEventHandler::OnTimer(wxTimerEvent& /*event*/) {
  // Not skipped: the tick is the controller's alone.
  if (FController.initialized()) WXUtils::runGuarded("GUIController::onTimer", [&] { FController.onTimer(); });
}

void GUIControllerWXEventHandler::OnIdle(wxIdleEvent& event) {
  if (FController.initialized()) WXUtils::runGuarded("GUIController::handleIdle", [&] { FController.handleIdle(); });
  event.Skip();
}

void GUIControllerWXEventHandler::OnCall(std::function<void()> function) {
  WXUtils::runGuarded("GUIControllerWXEventHandler::OnCall", function);
}

GUIControllerWX::GUIControllerWX(GUIController& controller, SplashPlacer placeSplash)
    : FController(controller), FBridge(controller), FPlaceSplash(std::move(placeSplash)) {}

GUIControllerWX::~GUIControllerWX() {
  FTimer.Stop();
  FBridge.Unbind(wxEVT_TIMER, &GUIControllerWXEventHandler::OnTimer, &FBridge);
  if (FIdleBound && wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &GUIControllerWXEventHandler::OnIdle, &FBridge);
  if (FSplash) FSplash->Unbind(wxEVT_DESTROY, &GUIControllerWX::onSplashDestroyed, this);
  // A target installed over the bridge now decides about it.
  if (FLogBridge && wxLog::GetActiveTarget() == FLogBridge) {
    wxLog::SetActiveTarget(FReplacedLog);
    delete FLogBridge;
  }
}

void GUIControllerWX::start() {
  // The toolkit flushes the target it replaces; that one stays its
  // installer's (who may still hold it) and comes back when the bridge goes.
  if (!FLogBridge) {
    FLogBridge = new WXUtils::WXLogHandler;
    FReplacedLog = wxLog::SetActiveTarget(FLogBridge);
  }
  FTimer.SetOwner(&FBridge);
  FBridge.Bind(wxEVT_TIMER, &GUIControllerWXEventHandler::OnTimer, &FBridge);
  FTimer.Start(50, wxTIMER_CONTINUOUS);
  if (wxTheApp && !FIdleBound) {
    wxTheApp->Bind(wxEVT_IDLE, &GUIControllerWXEventHandler::OnIdle, &FBridge);
    FIdleBound = true;
  }
}

void GUIControllerWX::setTimerInterval(int milliseconds) {
  FTimer.Stop();
  FTimer.Start(milliseconds, wxTIMER_CONTINUOUS);
}

void GUIControllerWX::requestTick() {
  // Pending calls go with the bridge, so none runs after this object.
  FBridge.CallAfter([this] {
    if (FController.initialized()) WXUtils::runGuarded("GUIController::onTimer", [this] { FController.onTimer(); });
  });
}

void GUIControllerWX::openSplash(const OEM::Value& picture) {
  auto* frame = new wxFrame(nullptr, splashWindowId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxBORDER_NONE | wxSTAY_ON_TOP, "frame");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  frame->SetSizer(sizer);
  auto* bitmap = new wxStaticBitmap(frame, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                                    "staticBitmap");
  sizer->Add(bitmap, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  bitmap->SetBitmap(WXUtils::bitmapFromOEM(picture));
  frame->Fit();
  frame->Centre(wxBOTH);
  if (FPlaceSplash) FPlaceSplash(frame);
  // A frame closed from outside (a window manager's close) is forgotten.
  frame->Bind(wxEVT_DESTROY, &GUIControllerWX::onSplashDestroyed, this);
  FSplash = frame;
  frame->Show();
}

void GUIControllerWX::onSplashDestroyed(wxWindowDestroyEvent& event) {
  if (FSplash && event.GetEventObject() == FSplash) FSplash = nullptr;
  event.Skip();
}

void GUIControllerWX::closeSplash() {
  if (!FSplash) return;
  wxFrame* frame = FSplash;
  FSplash = nullptr;
  frame->Unbind(wxEVT_DESTROY, &GUIControllerWX::onSplashDestroyed, this);
  frame->Hide();
  frame->Destroy();
}

void GUIControllerWX::showFatalError(const std::wstring& text, const std::wstring& caption) {
  wxMessageBox(wxString(text), wxString(caption), wxOK | wxCENTRE, nullptr);
}

}  // namespace Application
