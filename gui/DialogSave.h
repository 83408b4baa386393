#pragma once

#include "VXApp/BackupController.h"
#include "WXUtils/WXPushButtonController.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>
#include <string>

class PageHost;
class wxBitmapButton;
class wxGauge;
class wxStaticText;
namespace VX {
class Device;
}
namespace VXApp {
class BackupThread;
class DeviceListModel;
}  // namespace VXApp

// The modal window of a device backup, a view of VXApp::BackupController:
// starts the copy of the model's selected device, shows its progress
// from a 100 ms timer, passes Cancel on, shows the outcome the backup
// controller names in a message box and closes itself afterwards. It cannot
// be closed while the copy runs, so the copy has ended before runBackup
// returns. GUI thread only.
class DialogSave : public wxDialog {
 public:
  static constexpr int idDialog = 11100;
  static constexpr int idGauge = 11101;
  static constexpr int idButtonCancel = 11102;

  // The host and the device list outlive the dialog.
  DialogSave(PageHost& host, VXApp::DeviceListModel& devices, wxWindow* parent, wxWindowID id, const wxString& caption,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
             long style = wxCAPTION | wxTAB_TRAVERSAL);
  ~DialogSave() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(400, 300), long style = wxCAPTION | wxTAB_TRAVERSAL);

  // Copies the selected device into `targetPath` (created or truncated, the
  // user's: see VXApp::BackupThread) and returns once the outcome was shown: true when the copy is
  // complete, the image then registered and selected. False, with nothing
  // shown, when the backup controller refuses the start (no selected device,
  // a target on the device itself).
  [[nodiscard]] bool runBackup(const std::string& targetPath);

  static bool ShowToolTips() { return true; }
  wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
  wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

  // For tests and screenshots.
  wxGauge* gauge() const { return FGauge; }
  wxBitmapButton* cancelButton() const { return FCancelButton; }
  wxStaticText* headerText() const { return FHeaderText; }
  wxStaticText* cancelLabel() const { return FCancelLabel; }

 protected:
  // The copy of one backup; tests copy from readers of their own.
  virtual std::unique_ptr<VXApp::BackupThread> createThread(VX::Device* device, const std::string& targetPath);

 private:
  void Init();
  void CreateControls();

  void onTimer(wxTimerEvent& event);
  void onClose(wxCloseEvent& event);
  void onCancel(wxCommandEvent& event);

  PageHost& FHost;
  VXApp::DeviceListModel& FDevices;
  wxStaticText* FHeaderText;
  wxGauge* FGauge;
  wxBitmapButton* FCancelButton;
  wxStaticText* FCancelLabel;
  wxTimer FTimer;
  VXApp::BackupController FBackup;
  WXUtils::WXPushButtonController FCancelButtonController;

  wxDECLARE_CLASS(DialogSave);
  wxDECLARE_EVENT_TABLE();
};
