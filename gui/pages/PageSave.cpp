#include "pages/PageSave.h"

#include "Configuration/OEM/Configuration.h"
#include "DestinationChoice.h"
#include "Foundation/PathNames.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/Picture.h"
#include "MessageButtons.h"
#include "SaveController.h"
#include "SaveStatus.h"
#include "ScanStatus.h"
#include "VXApp/ScanResult.h"
#include "VXApp/SavePageModel.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/PictureBitmap.h"
#include "WXUtils/PlainPanel.h"
#include "WXUtils/TransparentText.h"
#include "pages/PageHost.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// Beside a column's heading: the padding the list draws around it.
constexpr int headingMargin = 16;

constexpr unsigned retryQuestionFlags = mfOk | mfCancel | mfCentre;               // 0x15
constexpr unsigned stopQuestionFlags = mfYes | mfNo | mfNoDefault | mfCentre;     // 0x8B

// Column headings, in column order.
constexpr const char* columnKeys[PageSave::columnCount] = {
    "PageSave.FileListColumnFileName", "PageSave.FileListColumnStatus", "PageSave.FileListColumnOrigin",
    "PageSave.FileListColumnSize", "PageSave.FileListColumnProperties", "PageSave.FileListColumnDevice"};

WXUtils::TransparentText* newSaveText(wxWindow* parent, const char* placeholder, long style = 0) {
  return new WXUtils::TransparentText(parent, wxID_STATIC, wxGetTranslation(placeholder), wxDefaultPosition,
                                      wxDefaultSize, style, "staticText");
}

SaveCounters counters(const VXApp::SaveRunModel& c) {
  return {c.filesTotal(), c.filesSaved(), c.filesFailed()};
}

}  // namespace

// The wizard as the save controller sees it.
class PageSave::Host : public SaveHost {
 public:
  explicit Host(PageHost& host) : FHost(host) {}
  void updateButtons() override { FHost.updateButtons(); }

 private:
  PageHost& FHost;
};

wxIMPLEMENT_CLASS(PageSave, BasePage);

wxBEGIN_EVENT_TABLE(PageSave, BasePage)
  EVT_BUTTON(PageSave::idButtonStop, PageSave::OnButtonStopClick)
wxEND_EVENT_TABLE()

PageSave::PageSave(PageHost& host, VXApp::SavePageModel& model, wxWindow* parent, wxWindowID id,
                   const wxPoint& pos, const wxSize& size, long style)
    : BasePage(host), FModel(model) {
  Init();
  Create(parent, id, pos, size, style);
}

PageSave::~PageSave() {
  delete SaveCtrl;
  SaveCtrl = nullptr;
}

void PageSave::Init() {
  BitmapThumbnail = nullptr;
  LabelSaveProgressPrefix = nullptr;
  PanelProgress = nullptr;
  LabelProgress = nullptr;
  LabelSaveStatusPrefix = nullptr;
  LabelSaveStatus = nullptr;
  LabelSaveDestinationPrefix = nullptr;
  LabelSaveDestination = nullptr;
  FileList = nullptr;
  ButtonStop = nullptr;
  SaveCtrl = nullptr;
  ProgressPercent = 0;
  FProgressColour = *wxBLACK;
}

bool PageSave::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  BasePage::Create(parent, id, pos, size, style);
  CreateControls();
  Centre(wxBOTH);
  return true;
}

void PageSave::CreateControls() {
  auto* pageSizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(pageSizer);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  pageSizer->Add(row, 1, wxEXPAND | wxALL, 5);

  BitmapThumbnail =
      new wxStaticBitmap(this, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
  row->Add(BitmapThumbnail, 0, wxALL, 5);

  auto* column = new wxBoxSizer(wxVERTICAL);
  row->Add(column, 1, wxEXPAND | wxALL, 5);
  LabelSaveProgressPrefix = newSaveText(this, "LabelSaveProgressPrefix");
  column->Add(LabelSaveProgressPrefix, 0, wxALL, 5);

  PanelProgress = new WXUtils::PlainPanel(this, idPanelProgress, wxDefaultPosition, wxDefaultSize,
                                          wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  column->Add(PanelProgress, 0, wxEXPAND | wxALL, 5);
  auto* progressSizer = new wxBoxSizer(wxHORIZONTAL);
  PanelProgress->SetSizer(progressSizer);
  LabelProgress = newSaveText(PanelProgress, "LabelProgress", wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
  progressSizer->Add(LabelProgress, 1, wxALIGN_CENTER_VERTICAL, 5);

  const auto indentedLine = [&](const char* prefixName, WXUtils::TransparentText*& prefix, const char* valueName,
                                WXUtils::TransparentText*& value) {
    prefix = newSaveText(this, prefixName);
    column->Add(prefix, 0, wxALL, 5);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    column->Add(line, 0, wxALL, 5);
    line->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    value = newSaveText(this, valueName);
    line->Add(value, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  };
  indentedLine("LabelSaveStatusPrefix", LabelSaveStatusPrefix, "LabelSaveStatus", LabelSaveStatus);
  indentedLine("LabelSaveDestinationPrefix", LabelSaveDestinationPrefix, "LabelSaveDestination",
               LabelSaveDestination);

  auto* listRow = new wxBoxSizer(wxHORIZONTAL);
  column->Add(listRow, 1, wxEXPAND, 5);
  FileList = new wxListCtrl(this, idFileList, wxDefaultPosition, wxSize(100, 100), wxLC_REPORT, wxDefaultValidator,
                            "listCtrl");
  listRow->Add(FileList, 1, wxEXPAND | wxALL, 5);
  // Narrower or wider, the columns share the list's room again.
  FileList->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (FileList->GetColumnCount() == columnCount) CallAfter([this] { showColumns(); });
  });
  ButtonStop = new wxBitmapButton(this, idButtonStop, wxNullBitmap, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                  wxDefaultValidator, "button");
  listRow->Add(ButtonStop, 0, wxALIGN_BOTTOM | wxALL, 5);

  // The bar is the panel's background, painted here, not by the panel.
  PanelProgress->Connect(idPanelProgress, wxEVT_PAINT, wxPaintEventHandler(PageSave::OnProgressPaint), nullptr, this);
  PanelProgress->Connect(idPanelProgress, wxEVT_ERASE_BACKGROUND, wxEraseEventHandler(PageSave::OnProgressEraseBackground),
                         nullptr, this);
}

void PageSave::applyOEM() {
  PageHost& c = host();
  OEM::Configuration& oem = c.oem();
  const VXApp::ScanResult& result = *FModel.scanResult();
  const wxSize thumbnail(static_cast<int>(result.thumbnailWidth()), static_cast<int>(result.thumbnailHeight()));
  BitmapThumbnail->SetSize(thumbnail);
  BitmapThumbnail->SetMinSize(thumbnail);
  BitmapThumbnail->SetMaxSize(thumbnail);

  c.applyStyle(this, "Main");
  ButtonStopController.attach(ButtonStop);
  ButtonStopController.applyOEM(*oem["UI/Graphics/PageSave/ButtonStop"]);
  c.applyStyle(LabelSaveProgressPrefix, "GenericPrefix");
  c.applyStyle(LabelProgress, "ProgressBar");
  // The style's font and text colour only: a background colour of its own
  // would cover the bar the text lies on.
  LabelProgress->SetBackgroundColour(wxNullColour);
  c.applyStyle(PanelProgress, "Main");
  c.applyStyle(LabelSaveStatusPrefix, "GenericPrefix");
  c.applyStyle(LabelSaveStatus, "GenericText");
  c.applyStyle(LabelSaveDestinationPrefix, "GenericPrefix");
  c.applyStyle(LabelSaveDestination, "GenericText");
  FProgressColour = WXUtils::colourFromOEM(oem("UI/Styles/ProgressBar/ProgressColor")->value().getInteger());

  ButtonStop->Show(oem.value("Settings/ShowStopSave")->value().getBool());
  Layout();
}

void PageSave::updateFromLNG() {
  PageHost& c = host();
  const Translation::VariableSet none;
  LabelProgress->SetLabel(wxString());
  if (!SaveCtrl) LabelSaveStatus->SetLabel(c.expandw("PageSave.LabelSaveStatusWaiting", none));
  // The Save page shows the Scan page's captions.
  LabelSaveProgressPrefix->SetLabel(c.expandw("PageScan.LabelProgressPrefix", none));
  LabelSaveStatusPrefix->SetLabel(c.expandw("PageScan.LabelStatusPrefix", none));
  LabelSaveDestinationPrefix->SetLabel(c.expandw("PageScan.LabelDestinationPrefix", none));
  const bool firstTime = FileList->GetColumnCount() == 0;
  for (int i = 0; i < columnCount; ++i) {
    const wxString heading = c.expandw(columnKeys[i], none);
    if (firstTime) {
      FileList->InsertColumn(i, heading, wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
    } else {
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT);
      column.SetText(heading);
      FileList->SetColumn(i, column);
    }
  }
  LabelSaveDestination->SetLabel(Utils::utf8ToWide(FModel.saveDirectory()));
  Layout();
}

void PageSave::updateButtons() { ButtonStop->Enable(FModel.isSaving()); }

bool PageSave::isNextEnabled() { return SaveCtrl != nullptr && SaveCtrl->isFinished(); }

bool PageSave::isWorkDone() const { return SaveCtrl != nullptr && SaveCtrl->isFinished(); }

bool PageSave::isPreviousEnabled() {
  return SaveCtrl != nullptr && SaveCtrl->isFinished() && FModel.canSaveRest();
}

bool PageSave::onPrevious() {
  if (!isPreviousEnabled()) return false;
  PageHost& c = host();
  if (!chooseDestinationForRest(c, FModel, this)) return false;
  // A new run for the rest, on this page: the list keeps the earlier rows.
  delete SaveCtrl;
  SaveCtrl = nullptr;
  LabelSaveDestination->SetLabel(Utils::utf8ToWide(FModel.saveDirectory()));
  startSave();
  c.updateButtons();
  return false;
}

void PageSave::onTimer() {
  if (SaveCtrl) SaveCtrl->onTimer();
}

void PageSave::startSave() {
  if (SaveCtrl) return;
  if (!FHost) FHost = std::make_unique<Host>(host());
  // The page may hear the whole run before the controller is returned.
  SaveCtrl = new SaveController(this, FModel, *FHost);
}

void PageSave::showStatus(const std::string& key, const Translation::VariableSet& variables) {
  LabelSaveStatus->SetLabel(host().expandw(key, variables));
  Layout();
}

void PageSave::fileStarted(const std::string& destination) {
  const SaveCounters run = counters(FModel);
  showStatus(saveStatusKey(SaveStatusKind::Active, run.failed),
             saveStatusVariables(SaveStatusKind::Active, run, destination, ErrorCodes::resOK));
}

void PageSave::endOfSave() {
  FColumnWidths.resize(columnCount);
  for (int i = 0; i < columnCount; ++i) fitColumn(i);
  host().updateButtons();
}

void PageSave::fitColumn(int column) {
  // Never narrower than its heading: an empty list (a save that failed at
  // once) keeps readable headings.
  FileList->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
  const int fitted = FileList->GetColumnWidth(column);
  FWantedWidths.resize(columnCount);
  FWantedWidths[static_cast<std::size_t>(column)] = FColumnWidths[static_cast<std::size_t>(column)].fitted(fitted);
  showColumns();
}

int PageSave::wantedColumnWidth(int column) const {
  return column >= 0 && static_cast<std::size_t>(column) < FWantedWidths.size()
             ? FWantedWidths[static_cast<std::size_t>(column)]
             : FileList->GetColumnWidth(column);
}

void PageSave::showColumns() {
  FWantedWidths.resize(columnCount);
  std::vector<int> wanted = FWantedWidths;
  std::vector<int> least(columnCount);
  for (int i = 0; i < columnCount; ++i) {
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    FileList->GetColumn(i, heading);
    least[static_cast<std::size_t>(i)] = FileList->GetTextExtent(heading.GetText()).x + headingMargin;
    // A column no fit has measured yet keeps the width it has.
    if (wanted[static_cast<std::size_t>(i)] <= 0) wanted[static_cast<std::size_t>(i)] = FileList->GetColumnWidth(i);
  }
  // The room left of a vertical scroll bar, which may come with the next rows.
  const int room = FileList->GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, FileList);
  const std::vector<int> shown = columnsWithin(wanted, least, room);
  for (int i = 0; i < columnCount; ++i)
    if (FileList->GetColumnWidth(i) != shown[static_cast<std::size_t>(i)])
      FileList->SetColumnWidth(i, shown[static_cast<std::size_t>(i)]);
}

void PageSave::fitColumns(long row, int fitted) {
  FColumnWidths.resize(columnCount);
  for (int i = 0; i < columnCount; ++i) {
    ListColumnWidth& width = FColumnWidths[static_cast<std::size_t>(i)];
    // Only the name column has icons: the others share the status column's
    // margin, measured on the first row whatever its kind.
    if (i > 1 && !width.knowsMargin() && FColumnWidths[1].knowsMargin()) width.takeMargin(FColumnWidths[1]);
    const wxString text = FileList->GetItemText(row, i);
    const int wider = width.textAdded(text.empty() ? 0 : FileList->GetTextExtent(text).x);
    if (i < fitted || wider == ListColumnWidth::fitNow) {
      fitColumn(i);
    } else if (wider > 0) {
      FWantedWidths.resize(columnCount);
      FWantedWidths[static_cast<std::size_t>(i)] = wider;
      showColumns();
    }
  }
}

void PageSave::saveCompleted() {
  const SaveCounters run = counters(FModel);
  showStatus(saveStatusKey(SaveStatusKind::Completed, run.failed),
             saveStatusVariables(SaveStatusKind::Completed, run, std::string(), ErrorCodes::resOK));
  endOfSave();
}

void PageSave::saveAborted(ErrorCodes::EResult code) {
  const SaveCounters run = counters(FModel);
  showStatus(saveStatusKey(SaveStatusKind::Failed, run.failed),
             saveStatusVariables(SaveStatusKind::Failed, run, std::string(), code));
  endOfSave();
}

void PageSave::fileSaved(VXApp::ScanResultItem* item, const std::string& destination) {
  PageHost& c = host();
  const long index = FileList->GetItemCount();
  Translation::VariableSet info;
  addFileInfoVariables(item, info);
  const Translation::VariableSet none;
  // The cells first, so that a width fit after this row measures them.
  FileList->InsertItem(index, Utils::utf8ToWide(Files::fileNameOf(destination)), 0);
  FileList->SetItemPtrData(index, reinterpret_cast<wxUIntPtr>(item));
  FileList->SetItem(index, 1, c.expandw("PageSave.FileListStatusOK", none), -1);
  if (item) FileList->SetItem(index, 2, FModel.originText(*item), -1);
  FileList->SetItem(index, 3, c.expandw("PageSave.FileListSize", info), -1);
  FileList->SetItem(index, 4, c.expandw("PageSave.FileListProperties", info), -1);
  FileList->SetItem(index, 5, c.expandw("PageSave.FileListDevice", info), -1);
  fitColumns(index, columnsToFit(static_cast<int>(index) + 1, false));
  FileList->EnsureVisible(index);
  updateProgress();
}

void PageSave::fileFailed(VXApp::ScanResultItem* item, const std::string& destination, ErrorCodes::EResult code) {
  const long index = FileList->GetItemCount();
  Translation::VariableSet error;
  error.add("Error", code);
  FileList->InsertItem(index, Utils::utf8ToWide(Files::fileNameOf(destination)), 1);
  FileList->SetItemPtrData(index, reinterpret_cast<wxUIntPtr>(item));
  FileList->SetItem(index, 1, host().expandw("PageSave.FileStatusError", error), -1);
  if (item) FileList->SetItem(index, 2, FModel.originText(*item), -1);
  fitColumns(index, columnsToFit(static_cast<int>(index) + 1, true));
  FileList->EnsureVisible(index);
  updateProgress();
}

void PageSave::updateProgress() {
  const SaveCounters run = counters(FModel);
  ProgressPercent = saveProgressPercent(run.saved, run.failed, run.total);
  Translation::VariableSet variables;
  variables.add("Progress", ProgressPercent);
  LabelProgress->SetLabel(host().expandw("PageSave.LabelProgress", variables));
  PanelProgress->Refresh(true);
}

void PageSave::paintProgress(wxDC& dc) {
  const wxRect client = PanelProgress->GetClientRect();
  const int filled = progressFillWidth(ProgressPercent, client.width);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(FProgressColour, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(wxRect(client.x, client.y, filled, client.height));
  dc.SetBrush(wxBrush(PanelProgress->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(wxRect(client.x + filled, client.y, client.width - filled, client.height));
}

void PageSave::showPicture(const Image::Picture& picture) {
  const wxBitmap bitmap = WXUtils::bitmapFromPicture(picture);
  if (!bitmap.IsOk()) {
    BitmapThumbnail->Hide();
    return;
  }
  const VXApp::ScanResult& result = *FModel.scanResult();
  const int width = static_cast<int>(result.thumbnailWidth());
  const int height = static_cast<int>(result.thumbnailHeight());
  BitmapThumbnail->SetSize(wxSize(width, height));
  wxBitmap canvas(width, height);
  {
    wxMemoryDC dc(canvas);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, width, height);
    const PicturePlace place = placePicture(width, height, bitmap.GetWidth(), bitmap.GetHeight());
    dc.DrawBitmap(bitmap, place.x, place.y, false);
  }
  BitmapThumbnail->SetBitmap(canvas);
  BitmapThumbnail->Show();
  BitmapThumbnail->Refresh(true);
}

bool PageSave::ask(const char* messageKey, const char* captionKey, unsigned flags, unsigned yes,
                   const Translation::VariableSet& variables) {
  PageHost& c = host();
  const Translation::VariableSet none;
  const int answer = c.messageBox(c.expandw(messageKey, variables), c.expandw(captionKey, none), flags,
                                  wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  return answer == static_cast<int>(yes);
}

bool PageSave::askRetryOutOfSpace() {
  Translation::VariableSet variables;
  variables.add("FilesLeftOut", FModel.filesLeftOut());
  return ask("PageSave.MessageOutOfSpace", "PageSave.CaptionOutOfSpace", retryQuestionFlags, mfOk, variables);
}

bool PageSave::askRetryWriteError() {
  return ask("PageSave.MessageWriteError", "PageSave.CaptionWriteError", retryQuestionFlags, mfOk);
}

bool PageSave::askRetrySourceChanged() {
  return ask("PageSave.MessageSourceChanged", "PageSave.CaptionSourceChanged", retryQuestionFlags, mfOk);
}

bool PageSave::confirmCancel() {
  return ask("PageSave.MessageConfirmCancel", "PageSave.CaptionConfirmCancel", stopQuestionFlags, mfYes);
}

void PageSave::OnButtonStopClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageSave::OnButtonStopClick", [&] {
    if (SaveCtrl) SaveCtrl->stop();
  });
}

void PageSave::OnProgressPaint(wxPaintEvent& event) {
  event.Skip();
  auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (!window) return;
  wxPaintDC dc(window);
  paintProgress(dc);
}

void PageSave::OnProgressEraseBackground(wxEraseEvent& event) {
  event.StopPropagation();
  if (wxDC* dc = event.GetDC()) paintProgress(*dc);
}
