#include "pages/PageCompleted.h"

#include "Burn/BurnController.h"
#include "Configuration/OEM/Configuration.h"
#include "DiscRec/DiscRec.h"
#include "Foundation/Log.h"
#include "Recovery/SaveOutcome.h"
#include "VXApp/CompletedPageModel.h"
#include "VXApp/ScanResult.h"
#include "DestinationChoice.h"
#include "SystemOpener.h"
#include "WindowBurn.h"
#include "pages/CompletedPageHost.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/TransparentPanel.h"
#include "WXUtils/TransparentText.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr long completedPanelStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;

WXUtils::TransparentText* newText(wxWindow* parent, const char* placeholder, long style) {
  return new WXUtils::TransparentText(parent, wxID_STATIC, wxGetTranslation(placeholder), wxDefaultPosition,
                                      wxDefaultSize, style, "staticText");
}

wxBitmapButton* newButton(wxWindow* parent, int id) {
  return new wxBitmapButton(parent, id, wxNullBitmap, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                            wxDefaultValidator, "button");
}

// Fixed width, free height.
void fixWidth(wxWindow* panel, int width) {
  const wxSize size(width, -1);
  panel->SetSize(size);
  panel->SetMinSize(size);
  panel->SetMaxSize(size);
}

}  // namespace

wxIMPLEMENT_CLASS(PageCompleted, BasePage);

wxBEGIN_EVENT_TABLE(PageCompleted, BasePage)
  EVT_BUTTON(PageCompleted::idButtonOpen, PageCompleted::OnButtoncompletedopenClick)
  EVT_BUTTON(PageCompleted::idButtonRestart, PageCompleted::OnButtoncompletedrestartClick)
  EVT_BUTTON(PageCompleted::idButtonBurn, PageCompleted::OnButtoncompletedburnClick)
wxEND_EVENT_TABLE()

PageCompleted::PageCompleted(CompletedPageHost& host, VXApp::CompletedPageModel& model, wxWindow* parent,
                             wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : BasePage(host), FHost(host), FModel(model) {
  Init();
  Create(parent, id, pos, size, style);
}

void PageCompleted::Init() {
  PanelLeft = nullptr;
  PanelCenter = nullptr;
  LabelInfoText = nullptr;
  ButtonOpen = nullptr;
  LabelOpen = nullptr;
  ButtonRestart = nullptr;
  LabelRestart = nullptr;
  ButtonBurn = nullptr;
  LabelBurn = nullptr;
  PanelRight = nullptr;
}

bool PageCompleted::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  BasePage::Create(parent, id, pos, size, style);
  CreateControls();
  Centre(wxBOTH);
  return true;
}

void PageCompleted::CreateControls() {
  auto* pageSizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(pageSizer);

  PanelLeft = new WXUtils::TransparentPanel(this, idPanelLeft, wxDefaultPosition, wxDefaultSize, completedPanelStyle, "panel");
  pageSizer->Add(PanelLeft, 0, wxEXPAND, 5);

  PanelCenter =
      new WXUtils::TransparentPanel(this, idPanelCenter, wxDefaultPosition, wxDefaultSize, completedPanelStyle, "panel");
  pageSizer->Add(PanelCenter, 1, wxEXPAND, 5);
  auto* center = new wxBoxSizer(wxVERTICAL);
  PanelCenter->SetSizer(center);
  center->Add(5, 20, 0, wxALIGN_CENTER_HORIZONTAL, 5);
  LabelInfoText = newText(PanelCenter, "LabelInfoText", wxALIGN_CENTRE | wxST_NO_AUTORESIZE);
  center->Add(LabelInfoText, 1, wxEXPAND | wxALL, 5);
  center->Add(5, 20, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  center->Add(buttons, 0, wxEXPAND, 5);
  const auto addColumn = [&](wxBitmapButton*& button, WXUtils::TransparentText*& label, int id, const char* name) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    buttons->Add(column, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    button = newButton(PanelCenter, id);
    column->Add(button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    label = newText(PanelCenter, name, 0);
    column->Add(label, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
  };
  addColumn(ButtonOpen, LabelOpen, idButtonOpen, "LabelOpen");
  addColumn(ButtonRestart, LabelRestart, idButtonRestart, "LabelRestart");
  addColumn(ButtonBurn, LabelBurn, idButtonBurn, "LabelBurn");
  center->Add(5, 20, 1, wxALIGN_CENTER_HORIZONTAL, 5);

  PanelRight =
      new WXUtils::TransparentPanel(this, idPanelRight, wxDefaultPosition, wxDefaultSize, completedPanelStyle, "panel");
  pageSizer->Add(PanelRight, 0, wxEXPAND, 5);
}

void PageCompleted::applyOEM() {
  PageHost& c = FHost;
  OEM::Configuration& oem = c.oem();
  ButtonOpenController.attach(ButtonOpen);
  ButtonRestartController.attach(ButtonRestart);
  ButtonBurnController.attach(ButtonBurn);
  ButtonOpenController.applyOEM(*oem["UI/Graphics/PageCompleted/ButtonOpen"]);
  ButtonRestartController.applyOEM(*oem["UI/Graphics/PageCompleted/ButtonRestart"]);
  ButtonBurnController.applyOEM(*oem["UI/Graphics/PageCompleted/ButtonBurn"]);

  for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(PanelLeft),
                           static_cast<wxWindow*>(PanelCenter), static_cast<wxWindow*>(PanelRight)})
    c.applyStyle(window, "Main");
  c.applyStyle(LabelOpen, "ButtonLabel");
  c.applyStyle(LabelBurn, "ButtonLabel");
  c.applyStyle(LabelRestart, "ButtonLabel");
  c.applyStyle(LabelInfoText, "GenericText");

  fixWidth(PanelLeft, oem("UI/Config/Completed/LeftAreaWidth")->value().getInteger());
  fixWidth(PanelRight, oem("UI/Config/Completed/RightAreaWidth")->value().getInteger());

  const bool showOpen = oem.value("Settings/ShowOpenResult")->value().getBool();
  ButtonOpen->Show(showOpen);
  LabelOpen->Show(showOpen);
  const bool showRestart = oem.value("Settings/ShowRestart")->value().getBool();
  ButtonRestart->Show(showRestart);
  LabelRestart->Show(showRestart);
  Layout();
}

void PageCompleted::updateFromLNG() {
  PageHost& c = FHost;
  const Translation::VariableSet none;
  LabelOpen->SetLabel(c.expandw("PageCompleted.LabelOpen", none));
  LabelRestart->SetLabel(c.expandw("PageCompleted.LabelRestart", none));
  LabelBurn->SetLabel(c.expandw("PageCompleted.LabelBurn", none));
  // What the last save did: how many of how many files went where, and why
  // the rest did not.
  Translation::VariableSet outcome;
  VXApp::addSaveOutcomeVariables(FModel.lastSaveOutcome(), outcome);
  LabelInfoText->SetLabel(c.expandw(VXApp::saveOutcomeKey(FModel.lastSaveOutcome()), outcome));
  Layout();
}

// The one place that decides whether the saved files can be burnt.
bool PageCompleted::canBurn() {
  return DiscRec::isAvailable() && !Burn::BurnController::savedFiles(FModel.scanResult(), FModel.saveFolders()).empty();
}

void PageCompleted::updateButtons() {
  const bool burn = canBurn();
  LabelBurn->Enable(burn);
  ButtonBurn->Enable(burn);
}

bool PageCompleted::isPreviousEnabled() { return FModel.canSaveRest(); }

bool PageCompleted::onPrevious() {
  // Back to the Save page, which saves the files left into the folder chosen
  // here; no new search.
  return FModel.canSaveRest() && chooseDestinationForRest(FHost, FModel, this);
}

void PageCompleted::OnButtoncompletedopenClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageCompleted::OnButtoncompletedopenClick", [&] {
    // This session's folder, without a category folder; a folder that is
    // gone, or no program to show it, is said.
    openAndTell(FModel.targetDirectory(-1), std::string(), this, FLauncher);
  });
}

void PageCompleted::OnButtoncompletedrestartClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageCompleted::OnButtoncompletedrestartClick", [&] {
    // The found files go now; the wizard switches to the Welcome page after
    // this handler, since the switch deletes this page.
    FModel.scanResult()->clear();
    FHost.restartWizard();
  });
}

void PageCompleted::OnButtoncompletedburnClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("PageCompleted::OnButtoncompletedburnClick", [&] {
    if (!canBurn()) return;
    LOGG_DEBUG << "Creating WindowBurn";
    // Over the main window, which holds the page.
    WindowBurn window(FHost, FHost.recorders(), Burn::BurnController::savedFiles(FModel.scanResult(), FModel.saveFolders()),
                      wxGetTopLevelParent(this), WindowBurn::windowId, wxGetTranslation("WindowBurn"),
                      wxDefaultPosition, wxSize(500, 300), wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL);
    LOGG_DEBUG << "Running WindowBurn";
    // Returns when the user has closed the window; nothing on the page changes.
    window.runModal();
  });
}
