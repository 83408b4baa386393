#include "WindowBurn.h"

#include "Burn/BurnController.h"
#include "Burn/RecorderInfo.h"
#include "Burn/Recorders.h"
#include "Configuration/OEM/Configuration.h"
#include "DiscRec/DiscRec.h"
#include "Foundation/Log.h"
#include "Foundation/SystemTime.h"
#include "GridCellRendererRecorder.h"
#include "MessageButtons.h"
#include "ProgramIcon.h"
#include "pages/PageHost.h"
#include "WXUtils/EscapeKey.h"
#include "WXUtils/GradientPanel.h"
#include "WXUtils/GridFocus.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/PlainPanel.h"
#include "WXUtils/TransparentBitmap.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

const Translation::VariableSet noBurnVariables;
constexpr int timerPeriodMS = 200;
// What the modal loop answers; nothing reads it.
constexpr int modalResult = wxID_CANCEL;

bool runEnded(Burn::EBurnControllerState state) {
  return state == Burn::Idle || state == Burn::CompletedOK || state == Burn::Failed;
}

}  // namespace

wxIMPLEMENT_CLASS(WindowBurn, wxDialog);

wxBEGIN_EVENT_TABLE(WindowBurn, wxDialog)
  EVT_CLOSE(WindowBurn::OnCloseWindow)
  EVT_SIZE(WindowBurn::OnSize)
  EVT_IDLE(WindowBurn::OnIdle)
  EVT_GRID_SELECT_CELL(WindowBurn::OnGridSelectCell)
  EVT_GRID_RANGE_SELECTED(WindowBurn::OnGridRangeSelected)
  EVT_BUTTON(WindowBurn::idButtonStart, WindowBurn::OnButtonStartClick)
  EVT_BUTTON(WindowBurn::idButtonCancel, WindowBurn::OnButtonCancelClick)
wxEND_EVENT_TABLE()

WindowBurn::WindowBurn(PageHost& host, Burn::Recorders& recorders, std::deque<Burn::PendingFile> files,
                       wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
    : FHost(host), FRecorders(recorders), FFiles(std::move(files)) {
  Init();
  Create(parent, id, caption, pos, size, style);
}

// The button controllers let go of their buttons before the window tree
// goes; the burn controller is gone already (runModal deletes it).
WindowBurn::~WindowBurn() {
  FCancelButtonController.attach(nullptr);
  FStartButtonController.attach(nullptr);
  FTimer.Stop();
}

void WindowBurn::Init() {
  PanelTop = nullptr;
  BitmapImage = nullptr;
  LabelHeader = nullptr;
  GridRecorders = nullptr;
  ButtonStart = nullptr;
  LabelStart = nullptr;
  ButtonCancel = nullptr;
  LabelCancel = nullptr;
  LabelStatus = nullptr;
  LabelStatsLine1 = nullptr;
  LabelStatsLine2 = nullptr;
  PanelProgress = nullptr;
  LabelProgress = nullptr;
  FRenderer = nullptr;
  FCancelRequested = false;
  FProgressPercent = 0;
  // The files the window was given, anew for each run.
  FControllerFactory = [this](Burn::BurnUI* ui) { return std::make_unique<Burn::BurnController>(ui, FFiles); };
  FClock = [] { return Utils::SystemTime(true).getUnixTimeMS(); };
}

bool WindowBurn::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
  useProgramIcon(*this);
  // Escape presses the button that closes the window.
  WXUtils::pressOnEscape(this, WindowBurn::idButtonCancel);
  // Return presses Start, once a recorder is chosen.
  WXUtils::pressOnReturn(this, WindowBurn::idButtonStart);
  CreateControls();
  if (GetSizer()) GetSizer()->SetSizeHints(this);
  Centre(wxBOTH);
  return true;
}

void WindowBurn::log(Log::ObjectLogger& /*logger*/) const {}

void WindowBurn::CreateControls() {
  const int centred = wxALIGN_CENTER_HORIZONTAL | wxALL;
  auto* windowSizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(windowSizer);
  PanelTop = new WXUtils::GradientPanel(this, idPanelTop, wxDefaultPosition, wxDefaultSize,
                                        wxTAB_TRAVERSAL | wxNO_BORDER);
  windowSizer->Add(PanelTop, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  auto* topSizer = new wxBoxSizer(wxVERTICAL);
  PanelTop->SetSizer(topSizer);

  auto* upper = new wxBoxSizer(wxHORIZONTAL);
  topSizer->Add(upper, 0, wxGROW | wxALL, 5);
  BitmapImage = new WXUtils::TransparentBitmap(PanelTop, wxID_STATIC, wxNullBitmap);
  upper->Add(BitmapImage, 0, wxTOP, 40);
  auto* column = new wxBoxSizer(wxVERTICAL);
  upper->Add(column, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  LabelHeader = new wxStaticText(PanelTop, wxID_STATIC, "LabelHeader");
  column->Add(LabelHeader, 0, wxALL, 5);
  GridRecorders = new wxGrid(PanelTop, idGridRecorders, wxDefaultPosition, wxSize(400, 150),
                             wxSUNKEN_BORDER | wxHSCROLL | wxVSCROLL);
  GridRecorders->CreateGrid(1, 1, wxGrid::wxGridSelectCells);
  column->Add(GridRecorders, 1, wxGROW | wxALL, 5);
  WXUtils::keyboardFocusOnCells(*GridRecorders);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  auto* startColumn = new wxBoxSizer(wxVERTICAL);
  buttons->Add(startColumn, 0, wxALIGN_CENTER_VERTICAL, 0);
  ButtonStart = new wxBitmapButton(PanelTop, idButtonStart, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                   wxBORDER_NONE);
  startColumn->Add(ButtonStart, 0, centred, 5);
  LabelStart = new wxStaticText(PanelTop, wxID_STATIC, "Static text");
  startColumn->Add(LabelStart, 0, centred, 5);
  auto* cancelColumn = new wxBoxSizer(wxVERTICAL);
  buttons->Add(cancelColumn, 0, wxALIGN_CENTER_VERTICAL, 0);
  ButtonCancel = new wxBitmapButton(PanelTop, idButtonCancel, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_NONE);
  cancelColumn->Add(ButtonCancel, 0, centred, 5);
  LabelCancel = new wxStaticText(PanelTop, wxID_STATIC, "Static text");
  cancelColumn->Add(LabelCancel, 0, centred, 5);

  LabelStatus = new wxStaticText(PanelTop, wxID_STATIC, "LabelStatus");
  topSizer->Add(LabelStatus, 0, centred, 5);
  LabelStatsLine1 = new wxStaticText(PanelTop, wxID_STATIC, "LabelStatsLine1");
  topSizer->Add(LabelStatsLine1, 0, centred, 5);
  LabelStatsLine2 = new wxStaticText(PanelTop, wxID_STATIC, "LabelStatsLine2");
  topSizer->Add(LabelStatsLine2, 0, centred, 5);

  PanelProgress = new WXUtils::PlainPanel(PanelTop, idPanelProgress, wxDefaultPosition, wxDefaultSize,
                                          wxTAB_TRAVERSAL | wxNO_BORDER);
  topSizer->Add(PanelProgress, 0, wxGROW | wxALL, 5);
  auto* progressSizer = new wxBoxSizer(wxHORIZONTAL);
  PanelProgress->SetSizer(progressSizer);
  LabelProgress = new wxStaticText(PanelProgress, wxID_STATIC, "LabelProgress", wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  progressSizer->Add(LabelProgress, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  // The bar is painted in the erase handler; the paint handler paints the
  // same where the toolkit sends no erase event.
  PanelProgress->Connect(idPanelProgress, wxEVT_ERASE_BACKGROUND,
                         wxEraseEventHandler(WindowBurn::OnProgressEraseBackground), nullptr, this);
  PanelProgress->Connect(idPanelProgress, wxEVT_PAINT, wxPaintEventHandler(WindowBurn::OnProgressPaint), nullptr,
                         this);
}

void WindowBurn::prepareGrid() {
  // Decoded once here rather than on every row drawn.
  const wxBitmap icon = WXUtils::bitmapFromOEM(*FHost.oem()("UI/Config/RecorderList/CDIcon"));
  const int itemHeight = oemInteger("UI/Config/RecorderList/ItemHeight");
  const int iconWidth = oemInteger("UI/Config/RecorderList/IconWidth");
  const int lineCount = oemInteger("UI/Config/RecorderList/LineCount");
  const int verticalTextBorder = oemInteger("UI/Config/RecorderList/VerticalTextBorder");
  const int horizontalTextBorder = oemInteger("UI/Config/RecorderList/HorizontalTextBorder");
  auto* renderer =
      new GridCellRendererRecorder(FHost, [this](const std::string& id) { return FRecorders.recorderById(id); });
  renderer->FItemHeight = itemHeight;
  renderer->FIconWidth = iconWidth;
  renderer->FLineCount = lineCount;
  renderer->FVerticalTextBorder = verticalTextBorder;
  renderer->FHorizontalTextBorder = horizontalTextBorder;
  renderer->FTranslationPrefix = "WindowBurn.";
  renderer->FIcon = icon;
  FRenderer = renderer;

  wxGrid& grid = *GridRecorders;
  grid.SetColLabelSize(0);
  grid.SetRowLabelSize(0);
  grid.EnableEditing(false);
  grid.SetDefaultRowSize(renderer->FItemHeight, true);
  grid.EnableGridLines(false);
  grid.SetSelectionMode(wxGrid::wxGridSelectRows);
  grid.SetCellHighlightPenWidth(0);
  grid.SetCellHighlightROPenWidth(0);
  grid.SetDefaultRenderer(renderer);  // the grid takes the reference
  FHost.applyStyle(&grid, "RecorderList");

  if (grid.GetNumberRows() > 0) grid.DeleteRows(0, grid.GetNumberRows());
  const int count = FRecorders.count();
  grid.AppendRows(count);
  for (int i = 0; i < count; ++i)
    if (const Burn::RecorderInfo* info = FRecorders.recorder(i))
      grid.SetCellValue(i, 0, wxString::FromUTF8(info->id()));
}

void WindowBurn::runModal() {
  // A writer connected since the list was made at start-up shows up when the
  // window opens again, as the window without one tells the user.
  if (FRecorders.count() == 0) FRecorders.rebuild();
  prepareGrid();
  FProgressColour = WXUtils::colourFromOEM(oemInteger("UI/Styles/ProgressBar/ProgressColor"));
  FBurnController = FControllerFactory(this);
  // However runModal is left, no timer keeps stepping the controller and no
  // burn thread outlives the run.
  struct TidyUp {
    WindowBurn& window;
    ~TidyUp() {
      window.FTimer.Stop();
      window.FTimer.Unbind(wxEVT_TIMER, &WindowBurn::OnTimer, &window);
      window.FBurnController.reset();
      window.updateButtons();
    }
  } tidyUp{*this};

  FRecorderCheck.emplace(now());
  checkRecorderStates();
  stateChanged(Burn::Idle);
  FTimer.Bind(wxEVT_TIMER, &WindowBurn::OnTimer, this);
  FTimer.Start(timerPeriodMS, wxTIMER_CONTINUOUS);
  updateButtons();
  applyTextsAndStyles();
  Fit();
  if (GridRecorders->GetNumberCols() > 0) GridRecorders->SetColSize(0, GridRecorders->GetClientSize().x);
  ShowModal();
}

void WindowBurn::applyTextsAndStyles() {
  PageHost& c = FHost;
  // Without a writer an empty white list would only puzzle: the header says
  // so in its place, and Start stays off (no row can be chosen).
  LabelHeader->SetLabel(text(hasRecorders() ? "WindowBurn.Header" : "WindowBurn.NoRecorder", noBurnVariables));
  GridRecorders->Show(hasRecorders());
  SetTitle(text("WindowBurn.Title", noBurnVariables));
  LabelStart->SetLabel(text("WindowBurn.ButtonStart", noBurnVariables));
  LabelCancel->SetLabel(text("WindowBurn.ButtonCancel", noBurnVariables));

  c.applyStyle(this, "Main");
  c.applyStyle(PanelProgress, "Main");
  c.applyStyle(PanelTop, "Main");
  c.applyStyle(LabelStart, "ButtonLabel");
  c.applyStyle(LabelCancel, "ButtonLabel");
  c.applyStyle(LabelHeader, "GenericTitle");
  // A long header wraps over the grid rather than widen the window past it.
  LabelHeader->Wrap(GridRecorders->GetSize().x);
  for (wxWindow* label : {LabelStatus, LabelStatsLine1, LabelStatsLine2, LabelProgress})
    c.applyStyle(label, "GenericText");

  FStartButtonController.applyOEM(*c.oem()["UI/Graphics/WindowBurn/ButtonStart"]);
  FStartButtonController.attach(ButtonStart);
  FCancelButtonController.applyOEM(*c.oem()["UI/Graphics/WindowBurn/ButtonCancel"]);
  FCancelButtonController.attach(ButtonCancel);
  BitmapImage->SetBitmap(WXUtils::bitmapFromOEM(*c.oem()("UI/Graphics/WindowBurn/Image")));
}

std::uint64_t WindowBurn::now() const { return FClock(); }

wxString WindowBurn::text(const std::string& key, const Translation::VariableSet& variables) const {
  return wxString(FHost.expandw(key, variables));
}

int WindowBurn::oemInteger(const std::string& path) const { return FHost.oem()(path)->value().getInteger(); }

bool WindowBurn::hasRecorders() const { return GridRecorders && GridRecorders->GetNumberRows() > 0; }

void WindowBurn::checkRecorderStates() {
  bool changed = false;
  for (int i = 0; i < FRecorders.count(); ++i) {
    Burn::RecorderInfo* info = FRecorders.recorder(i);
    if (!info) continue;
    LOG_DEBUG << "Refresh recorder " << i;
    info->refresh();
    DiscRec::Device* device = info->device();
    if (!device) continue;  // unplugged since the start: its row stays as it was
    int& previous = FRecorderLoadStates.try_emplace(info->id(), DiscRec::NoMedia).first->second;
    const int current = device->getMediaLoadState();
    if (current != previous) {
      previous = current;
      changed = true;
    }
  }
  if (changed) GridRecorders->Refresh(true);
}

void WindowBurn::updateButtons() {
  const int selected = GridRecorders ? static_cast<int>(GridRecorders->GetSelectedRows().size()) : 0;
  const Burn::BurnButtons enabled = Burn::burnButtons(FBurnController.get(), FCancelRequested, selected);
  if (ButtonStart) ButtonStart->Enable(enabled.start);
  if (ButtonCancel) ButtonCancel->Enable(enabled.cancel);
  if (GridRecorders && GridRecorders->IsThisEnabled() != enabled.grid) {
    GridRecorders->Enable(enabled.grid);
    GridRecorders->Refresh(true);  // the rows change to or from their Disabled styles
  }
}

void WindowBurn::stateChanged(Burn::EBurnControllerState state) {
  const Translation::VariableSet variables =
      FBurnController ? Burn::burnVariables(*FBurnController) : Translation::VariableSet();
  const bool noWriter = state == Burn::Idle && !hasRecorders();
  LabelStatus->SetLabel(text(noWriter ? "WindowBurn.StatusNoRecorder" : Burn::burnStatusKey(state), variables));
  LabelStatsLine1->SetLabel(text("WindowBurn.StatsLine1", variables));
  LabelStatsLine2->SetLabel(text("WindowBurn.StatsLine2", variables));
  if (state != Burn::Writing) {
    LabelProgress->SetLabel(wxEmptyString);
    FProgressPercent = 0;
    PanelProgress->Refresh(true);
  }
  growToContents();
  updateButtons();
  if (state == Burn::CompletedOK) {
    showMessage("WindowBurn.MessageCompleted", "WindowBurn.MessageCompletedTitle", variables);
    endModalOnce();
  } else if (state == Burn::Failed) {
    showMessage("WindowBurn.MessageFailed", "WindowBurn.MessageFailedTitle", variables);
    endModalOnce();
  }
}

void WindowBurn::progress(int percent) {
  Translation::VariableSet variables;
  variables.add("Progress", percent);
  LabelProgress->SetLabel(text("WindowBurn.WriteProgress", variables));
  FProgressPercent = percent;
  PanelProgress->Refresh(true);
  LabelProgress->Refresh(true);
  growToContents();
}

// Status texts change length during a run; the window grows to keep every
// line and the progress bar whole, and never shrinks under the user's eyes.
void WindowBurn::growToContents() {
  PanelTop->InvalidateBestSize();
  const wxSize needed = GetSizer() ? GetSizer()->ComputeFittingWindowSize(this) : GetSize();
  const wxSize now = GetSize();
  if (needed.x > now.x || needed.y > now.y) SetSize(wxSize(std::max(needed.x, now.x), std::max(needed.y, now.y)));
  Layout();
  PanelTop->Layout();
}

void WindowBurn::mediaTooSmall(std::uint64_t minimumSize) {
  Translation::VariableSet variables;
  variables.add("MinimumSize", minimumSize);
  showMessage("WindowBurn.MediaTooSmallMessage", "WindowBurn.MediaTooSmallTitle", variables);
}

void WindowBurn::showMessage(const char* messageKey, const char* titleKey,
                             const Translation::VariableSet& variables) {
  PageHost& c = FHost;
  c.messageBox(c.expandw(messageKey, variables), c.expandw(titleKey, variables), mfOk, this);
}

void WindowBurn::endModalOnce() {
  if (IsModal()) EndModal(modalResult);
}

void WindowBurn::paintProgress(wxDC& dc) {
  wxRect client = PanelProgress->GetClientRect();
  const int bar = Burn::progressBarWidth(FProgressPercent, client.width);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(FProgressColour.IsOk() ? FProgressColour : *wxBLACK, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(wxRect(client.x, client.y, bar, client.height));
  client.x += bar;
  client.width -= bar;
  dc.SetBrush(wxBrush(PanelProgress->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(client);
}

void WindowBurn::OnProgressEraseBackground(wxEraseEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowBurn::OnProgressEraseBackground", [&] {
    if (wxDC* dc = event.GetDC()) paintProgress(*dc);
  });
}

void WindowBurn::OnProgressPaint(wxPaintEvent& event) {
  event.StopPropagation();
  wxPaintDC dc(PanelProgress);
  WXUtils::runGuarded("WindowBurn::OnProgressPaint", [&] { paintProgress(dc); });
}

void WindowBurn::timerStep() {
  if (FBurnController) FBurnController->tick();
  if (FRecorderCheck && FRecorderCheck->due(now())) checkRecorderStates();
}

void WindowBurn::OnTimer(wxTimerEvent& /*event*/) { WXUtils::runGuarded("WindowBurn::OnTimer", [&] { timerStep(); }); }

void WindowBurn::OnCloseWindow(wxCloseEvent& event) {
  if (FBurnController && !runEnded(FBurnController->state()) && event.CanVeto()) {
    event.Veto();
    return;
  }
  event.Skip();  // the dialog's own handling ends the modal loop
}

void WindowBurn::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (GridRecorders && GridRecorders->GetNumberCols() > 0)
    GridRecorders->SetColSize(0, GridRecorders->GetClientSize().x);
}

void WindowBurn::OnIdle(wxIdleEvent& event) {
  event.StopPropagation();
  event.RequestMore(false);
}

void WindowBurn::OnGridSelectCell(wxGridEvent& event) {
  event.StopPropagation();
  event.Skip();  // the selection goes ahead
  updateButtons();
}

// The row selection changes after the cell's select event; Start follows it.
void WindowBurn::OnGridRangeSelected(wxGridRangeSelectEvent& event) {
  event.Skip();
  updateButtons();
}

void WindowBurn::OnButtonStartClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowBurn::OnButtonStartClick", [&] {
    const wxArrayInt rows = GridRecorders->GetSelectedRows();
    if (rows.size() != 1 || !FBurnController) return;
    // A run that begins, or fails at once, shows through stateChanged. A
    // refused start leaves the state Idle: a recorder unplugged since the list
    // was made is said, or Start would seem to do nothing. The other refusals
    // (not Idle, nothing queued) cannot come from here: Start is off then.
    const ErrorCodes::EResult started = FBurnController->start(GridRecorders->GetCellValue(rows[0], 0).utf8_string());
    if (started == ErrorCodes::resNotFound && FBurnController->state() == Burn::Idle)
      showMessage("WindowBurn.RecorderGoneMessage", "WindowBurn.RecorderGoneTitle", Translation::VariableSet());
    else if (started != ErrorCodes::resOK && FBurnController->state() == Burn::Idle)
      LOG_WARNING << "Burning not started: " << ErrorCodes::resultAsString(started);
    updateButtons();
  });
}

void WindowBurn::OnButtonCancelClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowBurn::OnButtonCancelClick", [&] {
    if (!FBurnController || FBurnController->state() == Burn::Idle) {
      endModalOnce();
      return;
    }
    FCancelRequested = true;
    updateButtons();
    // Ends the run now without a disc being written, else after the disc
    // being written (the controller keeps the request).
    FBurnController->cancel();
  });
}
