#include "WindowMain.h"

#include "VXController.h"
#include "pages/BasePage.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(WindowMain, wxFrame)
  EVT_CLOSE(WindowMain::OnCloseWindow)
  EVT_BUTTON(WindowMain::idButtonPrevious, WindowMain::OnButtonpreviousClick)
  EVT_BUTTON(WindowMain::idButtonNext, WindowMain::OnButtonnextClick)
wxEND_EVENT_TABLE()

WindowMain::WindowMain(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxFrame::Create(parent, id, caption, pos, size, style, "frame");
  createControls();
  Centre(wxBOTH);
}

void WindowMain::createControls() {
  auto* mainPanel = new wxPanel(this, wxID_ANY);
  auto* top = new wxBoxSizer(wxVERTICAL);
  mainPanel->SetSizer(top);
  FLabelPageName = new wxStaticText(mainPanel, wxID_STATIC, "labelPageName");
  top->Add(FLabelPageName, 0, wxEXPAND | wxALL, 5);
  FPageArea = new wxPanel(mainPanel, wxID_ANY);
  FPageAreaSizer = new wxBoxSizer(wxVERTICAL);
  FPageArea->SetSizer(FPageAreaSizer);
  top->Add(FPageArea, 1, wxEXPAND);
  auto* footer = new wxBoxSizer(wxHORIZONTAL);
  footer->AddStretchSpacer();
  FButtonPrevious = new wxButton(mainPanel, idButtonPrevious, "buttonPrevious");
  FButtonNext = new wxButton(mainPanel, idButtonNext, "buttonNext");
  footer->Add(FButtonPrevious, 0, wxALL, 5);
  footer->Add(FButtonNext, 0, wxALL, 5);
  top->Add(footer, 0, wxEXPAND);
}

void WindowMain::attachPage(BasePage* page) {
  FPageAreaSizer->Add(page, 1, wxEXPAND, 0);
  FPageArea->Layout();
}

void WindowMain::detachPage(BasePage* page) {
  page->Hide();
  FPageAreaSizer->Detach(page);
}

void WindowMain::applyOEM() { VXController::instance()->applyStyle(this, "Main"); }

void WindowMain::updateFromLNG() {
  const Translation::VariableSet none;
  VXController* controller = VXController::instance();
  SetTitle(controller->expandw("WindowMain.Title", none));
  FButtonPrevious->SetLabel(controller->expandw("WindowMain.LabelPrevious", none));
  updateStep();
}

void WindowMain::updateStep() {
  const Translation::VariableSet none;
  VXController* controller = VXController::instance();
  const EPage page = controller->page();
  if (pageSpec(page)) {
    FLabelPageName->SetLabel(controller->expandw("Page" + pageName(page) + ".PageName", none));
    FButtonNext->SetLabel(controller->expandw(page == pgCompleted ? "WindowMain.LabelFinish" : "WindowMain.LabelNext", none));
  } else {
    FLabelPageName->SetLabel(wxEmptyString);
    FButtonNext->SetLabel(controller->expandw("WindowMain.LabelNext", none));
  }
  FButtonPrevious->Show(page != pgWelcome);
  Layout();
}

void WindowMain::updateButtons() {
  BasePage* page = VXController::instance()->currentPage();
  FButtonPrevious->Enable(page && page->isPreviousEnabled());
  FButtonNext->Enable(page && page->isNextEnabled());
}

void WindowMain::OnCloseWindow(wxCloseEvent& event) {
  VXController* controller = VXController::instance();
  // Refused while a scan or save thread exists, even a paused one.
  if (event.CanVeto() && (controller->isScanning() || controller->isSaving())) {
    event.Veto();
    return;
  }
  event.Skip();  // the toolkit's default handling destroys the frame
  controller->setPage(pgNone);
}

void WindowMain::OnButtonpreviousClick(wxCommandEvent& event) {
  event.StopPropagation();
  VXController::instance()->previous();
}

void WindowMain::OnButtonnextClick(wxCommandEvent& event) {
  event.StopPropagation();
  VXController::instance()->next();
}
