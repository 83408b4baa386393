#include "pages/PageDevice.h"

#include "Application/AdminRefusal.h"
#include "Configuration/OEM/Configuration.h"
#include "DialogSave.h"
#include "Engine/Device.h"
#include "GridCellRendererDevice.h"
#include "ImageFileFilter.h"
#include "MessageButtons.h"
#include "Translation/VariableSet.h"
#include "VXApp/BackupController.h"
#include "Recovery/DeviceVariables.h"
#include "VXController.h"
#include "WXUtils/FileChooser.h"
#include "WXUtils/GridFocus.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/ListKeys.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/TransparentBitmap.h"
#include "WXUtils/TransparentText.h"
#include "WindowMain.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

namespace {

// Disk images of any case of their extension first, then every file.
wxString imageWildcard(VXController& c) {
  const Translation::VariableSet none;
  return wxString(diskImageWildcard(c.expandw("PageDevice.ImageFiles", none), c.expandw("PageDevice.AllFiles", none)));
}

WXUtils::TransparentText* newDeviceText(wxWindow* parent, const char* placeholder) {
  return new WXUtils::TransparentText(parent, wxID_STATIC, wxGetTranslation(placeholder), wxDefaultPosition,
                                      wxDefaultSize, 0, "staticText");
}

// The file dialogs start where the user last picked a file in either.
wxString lastFolder(VXController& c) { return wxString::FromUTF8(c.stringUserSetting("OpenFilePath")); }

// The chosen path as the chooser gave it: a Linux file name may hold a
// backslash, so nothing is rebuilt or rewritten.
std::string rememberFolder(VXController& c, const wxString& path) {
  c.setUserSetting("OpenFilePath", wxFileName(path).GetPath().ToStdString(wxConvUTF8));
  return path.ToStdString(wxConvUTF8);
}

}  // namespace

wxIMPLEMENT_CLASS(PageDevice, BasePage);

wxBEGIN_EVENT_TABLE(PageDevice, BasePage)
  EVT_IDLE(PageDevice::OnIdle)
  EVT_GRID_SELECT_CELL(PageDevice::OnGridSelectCell)
  EVT_BUTTON(PageDevice::idButtonShowAllDevices, PageDevice::OnButtonShowAllDevicesClick)
  EVT_BUTTON(PageDevice::idButtonOpenFile, PageDevice::OnButtonOpenFileClick)
  EVT_BUTTON(PageDevice::idButtonSaveFile, PageDevice::OnButtonSaveFileClick)
wxEND_EVENT_TABLE()

PageDevice::PageDevice(VXController& controller, wxWindow* parent, wxWindowID id,
                       const wxString& /*caption*/, const wxPoint& pos, const wxSize& size, long style)
    : BasePage(controller, controller) {
  Init();
  Create(parent, id, pos, size, style);
}

void PageDevice::Init() {
  labelDeviceListHeader = nullptr;
  bitmapImage = nullptr;
  gridDevices = nullptr;
  buttonShowAllDevices = nullptr;
  labelShowAllDevices = nullptr;
  buttonOpenFile = nullptr;
  labelOpenFile = nullptr;
  buttonSaveFile = nullptr;
  labelSaveFile = nullptr;
  bitmapDeviceListFooter = nullptr;
  labelDeviceListFooter = nullptr;
  openFilePending = false;
  FRefreshing = false;
}

bool PageDevice::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  BasePage::Create(parent, id, pos, size, style);
  CreateControls();
  Centre(wxBOTH);
  return true;
}

void PageDevice::CreateControls() {
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(top);
  auto* column = new wxBoxSizer(wxVERTICAL);
  top->Add(column, 1, wxEXPAND | wxALL, 5);

  labelDeviceListHeader = newDeviceText(this, "LabelDeviceListHeader");
  column->Add(labelDeviceListHeader, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  column->Add(listRow, 1, wxEXPAND, 0);
  bitmapImage = new WXUtils::TransparentBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                                               "staticBitmap");
  listRow->Add(bitmapImage, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  gridDevices = new wxGrid(this, idGridDevices, wxDefaultPosition, wxSize(200, 150),
                           wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL, "grid");
  gridDevices->SetDefaultColSize(50);
  gridDevices->SetDefaultRowSize(25);
  gridDevices->SetColLabelSize(25);
  gridDevices->SetRowLabelSize(50);
  FRefreshing = true;
  gridDevices->CreateGrid(1, 1, wxGrid::wxGridSelectCells);
  FRefreshing = false;
  listRow->Add(gridDevices, 1, wxEXPAND | wxALL, 5);
  WXUtils::keyboardFocusOnCells(*gridDevices);
  gridDevices->Bind(wxEVT_SIZE, &PageDevice::OnGridSize, this);
  WXUtils::ListKeyHooks keys;
  keys.chosenRow = [this] { return chosenDeviceRow(); };
  keys.choose = [this](int row) { chooseDevice(row); };
  keys.nextEnabled = [this] { return isNextEnabled(); };
  // The list takes Return before the frame sees it: it presses Next here.
  keys.pressNext = [this] {
    controller().pressDefaultButton();
  };
  WXUtils::chooseRowsWithKeys(*gridDevices, keys);

  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  column->Add(buttonRow, 0, wxALIGN_RIGHT, 0);
  const auto addGroup = [&](wxBitmapButton*& button, int id, WXUtils::TransparentText*& label) {
    auto* group = new wxBoxSizer(wxVERTICAL);
    buttonRow->Add(group, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    button = new wxBitmapButton(this, id, wxNullBitmap, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                wxDefaultValidator, "button");
    group->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    label = newDeviceText(this, "Static text");
    group->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  };
  addGroup(buttonShowAllDevices, idButtonShowAllDevices, labelShowAllDevices);
  addGroup(buttonOpenFile, idButtonOpenFile, labelOpenFile);
  addGroup(buttonSaveFile, idButtonSaveFile, labelSaveFile);

  auto* footer = new wxBoxSizer(wxHORIZONTAL);
  column->Add(footer, 0, wxEXPAND | wxALL, 5);
  bitmapDeviceListFooter = new wxStaticBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0,
                                              "staticBitmap");
  footer->Add(bitmapDeviceListFooter, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  labelDeviceListFooter = newDeviceText(this, "LabelDeviceListFooter");
  footer->Add(labelDeviceListFooter, 1, wxEXPAND | wxALL, 5);
}

void PageDevice::applyOEM() {
  VXController& c = controller();
  c.applyStyle(this, "Main");

  // Read before the renderer exists: a missing value leaves nothing behind.
  const std::string config = "UI/Config/DeviceList/";
  const int itemHeight = oemInteger(config + "ItemHeight");
  const int iconWidth = oemInteger(config + "IconWidth");
  const int lineCount = oemInteger(config + "LineCount");
  const int verticalTextBorder = oemInteger(config + "VerticalTextBorder");
  const int horizontalTextBorder = oemInteger(config + "HorizontalTextBorder");
  auto* renderer = new GridCellRendererDevice(controller(), controller());
  renderer->itemHeight = itemHeight;
  renderer->iconWidth = iconWidth;
  renderer->lineCount = lineCount;
  renderer->verticalTextBorder = verticalTextBorder;
  renderer->horizontalTextBorder = horizontalTextBorder;
  renderer->keyPrefix = "PageDevice.";

  gridDevices->SetColLabelSize(0);
  gridDevices->SetRowLabelSize(0);
  gridDevices->EnableEditing(false);
  gridDevices->SetDefaultRowSize(renderer->itemHeight, true);
  gridDevices->EnableGridLines(false);
  gridDevices->SetSelectionMode(wxGrid::wxGridSelectRows);
  gridDevices->SetCellHighlightPenWidth(0);
  gridDevices->SetCellHighlightROPenWidth(0);
  gridDevices->SetDefaultRenderer(renderer);  // the grid holds it from here on
  c.applyStyle(gridDevices, "DeviceList");

  bitmapImage->SetBitmap(WXUtils::bitmapFromOEM(oem()("UI/Graphics/PageDevice/Image")));
  bitmapDeviceListFooter->SetBitmap(WXUtils::bitmapFromOEM(oem()("UI/Graphics/PageDevice/DeviceListFooter")));
  c.applyStyle(labelDeviceListHeader, "GenericTitle");
  c.applyStyle(labelDeviceListFooter, "GenericText");

  openFileController.applyOEM(*oem()["UI/Graphics/PageDevice/ButtonOpenFile"]);
  openFileController.attach(buttonOpenFile);
  saveFileController.applyOEM(*oem()["UI/Graphics/PageDevice/ButtonSaveFile"]);
  saveFileController.attach(buttonSaveFile);
  showAllDevicesController.applyOEM(*oem()["UI/Graphics/PageDevice/ButtonShowAllDevices"]);
  showAllDevicesController.attach(buttonShowAllDevices);
  for (wxWindow* label : {labelOpenFile, labelSaveFile, labelShowAllDevices}) c.applyStyle(label, "ButtonLabel");

  const bool showOpen = oemBool("Settings/ShowOpenFile");
  buttonOpenFile->Show(showOpen);
  labelOpenFile->Show(showOpen);
  const bool showSave = oemBool("Settings/ShowSaveFile");
  buttonSaveFile->Show(showSave);
  labelSaveFile->Show(showSave);
  const bool showAll = oemBool("Settings/ShowShowAllDevices");
  buttonShowAllDevices->Show(showAll);
  labelShowAllDevices->Show(showAll);

  labelDeviceListFooter->setCenterVertically(true);
  labelDeviceListFooter->setWordWrap(true);
}

void PageDevice::updateFromLNG() {
  const Translation::VariableSet none;
  VXController& c = controller();
  labelDeviceListHeader->SetLabel(c.expandw("PageDevice.LabelDeviceListHeader", none));
  labelDeviceListFooter->SetLabel(c.expandw("PageDevice.LabelDeviceListFooter", none));
  labelOpenFile->SetLabel(c.expandw("PageDevice.LabelOpenFile", none));
  labelSaveFile->SetLabel(c.expandw("PageDevice.LabelSaveFile", none));
  labelShowAllDevices->SetLabel(c.expandw("PageDevice.LabelShowAllDevices", none));
  Layout();
  gridDevices->Refresh(true);
}

void PageDevice::updateButtons() {
  const VX::Device* device = controller().selectedDevice();
  buttonSaveFile->Enable(VXApp::BackupController::canCopy(device));
}

void PageDevice::updateState() {
  VXController& c = controller();
  showAllDevicesController.setDown(c.showAllDevices());
  gridDevices->SetColSize(0, gridDevices->GetClientSize().GetWidth());
  const wxString selected = wxString::FromUTF8(c.selectedDeviceID());
  for (int row = 0; row < gridDevices->GetNumberRows(); ++row) {
    if (gridDevices->GetCellValue(row, 0) != selected) continue;
    // Moving the cursor raises a select-cell event for the same identifier,
    // which the controller ignores; keyboard moves then start from this row.
    gridDevices->SelectRow(row, false);
    gridDevices->GoToCell(row, 0);
    break;
  }
  c.updateButtons();
}

bool PageDevice::isNextEnabled() { return controller().selectedDevice() != nullptr; }

bool PageDevice::onNext() {
  VXController& c = controller();
  VX::Device* device = c.selectedDevice();
  // Without a launcher (or as root) there is nothing to offer: the scan then
  // says what is missing.
  if (!device || !VXApp::needsAdministratorRights(*device) || c.adminRestartProgram().empty()) return true;
  Translation::VariableSet variables;
  c.fillInDeviceVars(device, variables);
  // The last restart found nothing that could ask for a password: asking
  // again would fail the same way, so the user hears again what to do.
  if (!Application::adminRestartWorthOffering(c.adminRefusal())) {
    c.messageBox(c.expandw(Application::adminRefusalTextKey(c.adminRefusal()), variables),
                 c.expandw("AdminRights.Title", variables), mfOk, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    return false;
  }
  const int answer = c.messageBox(c.expandw("PageDevice.NeedsRightsMessage", variables),
                                  c.expandw("PageDevice.NeedsRightsTitle", variables), mfYes | mfNo,
                                  wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  // A restart that happens does not come back here; one that failed (logged
  // there) is told, and the user goes on without rights.
  if (answer == mfYes && !c.restartAsAdmin(c.placeForRestart()))
    c.messageBox(c.expandw("PageDevice.RestartFailedMessage", variables), c.expandw("AdminRights.Title", variables), mfOk,
                 wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  return false;
}

void PageDevice::refreshList() {
  VXController& c = controller();
  {
    FRefreshing = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{FRefreshing};
    if (gridDevices->GetNumberRows() > 0) gridDevices->DeleteRows(0, gridDevices->GetNumberRows());
    const int count = c.deviceCount();
    if (count > 0) gridDevices->AppendRows(count);
    for (int i = 0; i < count; ++i)
      gridDevices->SetCellValue(i, 0, wxString::FromUTF8(c.device(i)->identifier()));
    gridDevices->ClearSelection();
  }
  updateState();
  c.updateButtons();
}

void PageDevice::OnGridSize(wxSizeEvent& event) {
  event.Skip();
  // The one column spans the list whatever the window's size.
  if (gridDevices && gridDevices->GetNumberCols() > 0)
    gridDevices->SetColSize(0, gridDevices->GetClientSize().GetWidth());
}

int PageDevice::chosenDeviceRow() const {
  const wxString selected = wxString::FromUTF8(controller().selectedDeviceID());
  for (int row = 0; row < gridDevices->GetNumberRows(); ++row)
    if (!selected.empty() && gridDevices->GetCellValue(row, 0) == selected) return row;
  return -1;
}

void PageDevice::chooseDevice(int row) {
  if (row < 0 || row >= gridDevices->GetNumberRows()) return;
  const wxString id = gridDevices->GetCellValue(row, 0);
  if (id.empty()) return;
  gridDevices->SelectRow(row, false);
  controller().setSelectedDevice(id.ToStdString(wxConvUTF8));
}

void PageDevice::OnGridSelectCell(wxGridEvent& event) {
  event.StopPropagation();
  event.Skip();  // the grid moves its cursor as usual
  if (FRefreshing) return;
  WXUtils::runGuarded("PageDevice::OnGridSelectCell", [&] {
    // The event's row: the grid updates its selection only after the event.
    const int row = event.GetRow();
    if (row < 0 || row >= gridDevices->GetNumberRows()) return;
    const wxString id = gridDevices->GetCellValue(row, 0);
    if (id.empty()) return;
    controller().setSelectedDevice(id.ToStdString(wxConvUTF8));
    // A moving key clears the grid's selection once this event is handled:
    // the row the cursor lands on is shown chosen afterwards, so the chosen
    // (coloured) row and the cursor's frame stay one.
    CallAfter([this, row] {
      WXUtils::runGuarded("PageDevice::showChosenRow", [&] {
        if (row < gridDevices->GetNumberRows() && row == chosenDeviceRow()) gridDevices->SelectRow(row, false);
      });
    });
  });
}

void PageDevice::OnButtonShowAllDevicesClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageDevice::OnButtonShowAllDevicesClick", [&] {
    VXController& c = controller();
    c.setShowAllDevices(showAllDevicesController.isDown());
    c.queueDeviceRescan();
  });
}

void PageDevice::OnButtonOpenFileClick(wxCommandEvent& event) {
  event.StopPropagation();
  openFilePending = true;
}

void PageDevice::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (!openFilePending) return;
  openFilePending = false;
  WXUtils::runGuarded("PageDevice::OnIdle", [this] { openImageFile(); });
}

void PageDevice::openImageFile() {
  VXController& c = controller();
  WXUtils::FileChooserRequest request;
  request.FParent = this;
  request.FMessage = c.expandw("PageDevice.OpenFileDialogTitle", Translation::VariableSet());
  request.FDefaultDirectory = lastFolder(controller());
  request.FWildcard = imageWildcard(c);
  request.FStyle = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  wxString chosen;
  if (!WXUtils::fileChooser().chooseFile(request, chosen)) return;
  const std::string path = rememberFolder(controller(), chosen);
  c.addImageFileDevice(path);
  c.setSelectedDevice(path);
  refreshList();
  c.updateState();
  c.updateButtons();
}

void PageDevice::OnButtonSaveFileClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageDevice::OnButtonSaveFileClick", [this] { saveImageFile(); });
}

void PageDevice::saveImageFile() {
  VXController& c = controller();
  const Translation::VariableSet none;
  for (;;) {
    WXUtils::FileChooserRequest request;
    request.FParent = this;
    request.FMessage = c.expandw("PageDevice.SaveFileDialogTitle", none);
    request.FDefaultDirectory = lastFolder(controller());
    request.FDefaultFile = "Backup.IMG";
    request.FWildcard = imageWildcard(c);
    request.FStyle = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    wxString chosen;
    if (!WXUtils::fileChooser().chooseFile(request, chosen)) return;
    const std::string target = rememberFolder(controller(), chosen);

    VX::Device* device = c.selectedDevice();
    if (!device) return;
    if (VXApp::BackupController::checkTarget(device, target) == ErrorCodes::resDestinationOnScannedDevice) {
      Translation::VariableSet variables;
      c.fillInDeviceVars(device, variables);
      variables.add("Filename", target);
      c.messageBox(c.expandw("PageDevice.FileOnSourceDeviceMessage", variables),
                   c.expandw("PageDevice.FileOnSourceDeviceTitle", variables), mfOk,
                   wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
      continue;
    }

    DialogSave dialog(c, c.mainWindow(), idDialogSave, wxGetTranslation("DialogSave"), wxDefaultPosition,
                      wxSize(400, 300), wxCAPTION | wxTAB_TRAVERSAL);
    // A complete copy is registered and selected: the list shows it.
    if (dialog.runBackup(target)) {
      refreshList();
      c.updateState();
      c.updateButtons();
    }
    return;
  }
}

OEM::Configuration& PageDevice::oem() const { return controller().oem(); }

int PageDevice::oemInteger(const std::string& path) const { return oem()(path)->value().getInteger(); }

bool PageDevice::oemBool(const std::string& path) const { return oem()(path)->value().getBool(); }
