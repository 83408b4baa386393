#include "DialogSave.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/Log.h"
#include "MessageButtons.h"
#include "ProgramIcon.h"
#include "Translation/VariableSet.h"
#include "VXApp/BackupThread.h"
#include "VXApp/DevicePageModel.h"
#include "pages/PageHost.h"
#include "WXUtils/EscapeKey.h"
#include "WXUtils/GuardedHandler.h"

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_CLASS(DialogSave, wxDialog);

wxBEGIN_EVENT_TABLE(DialogSave, wxDialog)
  EVT_CLOSE(DialogSave::onClose)
  EVT_BUTTON(DialogSave::idButtonCancel, DialogSave::onCancel)
wxEND_EVENT_TABLE()

DialogSave::DialogSave(PageHost& host, VXApp::DeviceListModel& devices, wxWindow* parent, wxWindowID id,
                       const wxString& caption, const wxPoint& pos, const wxSize& size, long style)
    : FHost(host), FDevices(devices) {
  Init();
  Create(parent, id, caption, pos, size, style);
}

DialogSave::~DialogSave() {
  // Only reached with a running copy when runBackup never returned (an
  // exception); the backup controller stops and joins it.
  FTimer.Stop();
}

void DialogSave::Init() {
  FHeaderText = nullptr;
  FGauge = nullptr;
  FCancelButton = nullptr;
  FCancelLabel = nullptr;
}

bool DialogSave::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
  useProgramIcon(*this);
  CreateControls();
  // Escape would otherwise end the modal loop behind the copy's back.
  SetEscapeId(wxID_NONE);
  // Escape presses Cancel instead: it asks the copy to stop.
  WXUtils::pressOnEscape(this, idButtonCancel);
  if (GetSizer()) GetSizer()->SetSizeHints(this);
  Centre(wxBOTH);
  return true;
}

void DialogSave::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);
  auto* inner = new wxBoxSizer(wxVERTICAL);
  top->Add(inner, 0, wxEXPAND | wxALL, 5);

  auto* header = new wxBoxSizer(wxHORIZONTAL);
  inner->Add(header, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  FHeaderText = new wxStaticText(this, wxID_STATIC, wxGetTranslation("Static text"), wxDefaultPosition,
                                 wxDefaultSize, 0);
  header->Add(FHeaderText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  FGauge = new wxGauge(this, idGauge, 100, wxDefaultPosition, wxSize(400, -1), wxGA_HORIZONTAL);
  FGauge->SetValue(0);
  inner->Add(FGauge, 0, wxEXPAND | wxALL, 5);

  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  inner->Add(buttonRow, 0, wxALIGN_RIGHT, 0);
  auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
  buttonRow->Add(buttonColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  FCancelButton = new wxBitmapButton(this, idButtonCancel, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                     wxBORDER_NONE, wxDefaultValidator, "button");
  buttonColumn->Add(FCancelButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  FCancelLabel = new wxStaticText(this, wxID_STATIC, wxGetTranslation("Static text"), wxDefaultPosition,
                                  wxDefaultSize, 0);
  buttonColumn->Add(FCancelLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

std::unique_ptr<VXApp::BackupThread> DialogSave::createThread(VX::Device* device, const std::string& targetPath) {
  return std::make_unique<VXApp::BackupThread>(device, targetPath, FDevices.fileOwner());
}

bool DialogSave::runBackup(const std::string& targetPath) {
  PageHost& c = FHost;
  VX::Device* device = FDevices.selectedDevice();
  FBackup.setThreadFactory(
      [this](VX::Device* source, const std::string& target) { return createThread(source, target); });
  const ErrorCodes::EResult started = FBackup.start(device, targetPath);
  if (started != ErrorCodes::resOK) {
    LOGG_ERROR << "Backup into " << targetPath << " refused: " << ErrorCodes::resultAsString(started);
    return false;
  }
  c.applyStyle(this, "Main");
  c.applyStyle(FHeaderText, "GenericText");
  c.applyStyle(FCancelLabel, "ButtonLabel");
  FCancelButtonController.applyOEM(*c.oem()["UI/Graphics/DialogSave/ButtonCancel"]);
  FCancelButtonController.attach(FCancelButton);

  const Translation::VariableSet none;
  FCancelLabel->SetLabel(c.expandw("DialogSave.LabelCancel", none));
  SetTitle(c.expandw("DialogSave.Title", none));
  Translation::VariableSet deviceVariables;
  FDevices.fillInDeviceVars(device, deviceVariables);
  FHeaderText->SetLabel(c.expandw("DialogSave.LabelHeader", deviceVariables));
  Fit();

  FTimer.SetOwner(this);
  Bind(wxEVT_TIMER, &DialogSave::onTimer, this, FTimer.GetId());
  FTimer.Start(100, wxTIMER_CONTINUOUS);
  ShowModal();

  // The dialog closes only after the copy has ended (onTimer); a modal loop
  // ended otherwise still waits for it.
  FBackup.waitForEnd();
  return FBackup.adoptImage(FDevices);
}

void DialogSave::onTimer(wxTimerEvent&) {
  WXUtils::runGuarded("DialogSave::onTimer", [this] {
    FBackup.tick();
    FGauge->SetValue(FBackup.percent());
    if (!FBackup.mayClose()) return;
    FTimer.Stop();
    Unbind(wxEVT_TIMER, &DialogSave::onTimer, this, FTimer.GetId());

    PageHost& c = FHost;
    const Translation::VariableSet variables = FBackup.outcomeVariables(FDevices.selectedDevice());
    const std::string key = FBackup.outcomeKey();
    c.messageBox(c.expandw(key + "Message", variables), c.expandw(key + "Title", variables), mfOk, this);
    Close(false);
  });
}

void DialogSave::onClose(wxCloseEvent& event) {
  if (FBackup.mayClose() || !event.CanVeto()) {
    event.Skip();
    return;
  }
  event.Veto();
}

void DialogSave::onCancel(wxCommandEvent& event) {
  event.StopPropagation();
  FBackup.cancel();
  FCancelButton->Enable(FBackup.cancelEnabled());
}
