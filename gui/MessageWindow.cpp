#include "MessageWindow.h"

#include "MessageButtons.h"
#include "VXController.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

static_assert(mfCentre == static_cast<unsigned>(wxCENTRE) && mfYes == wxYES && mfOk == wxOK && mfNo == wxNO && mfCancel == wxCANCEL &&
                  mfNoDefault == wxNO_DEFAULT,
              "message flags are the toolkit's message box flags");

wxIMPLEMENT_DYNAMIC_CLASS(MessageWindow, wxDialog);

wxBEGIN_EVENT_TABLE(MessageWindow, wxDialog)
  EVT_WINDOW_CREATE(MessageWindow::OnCreate)
wxEND_EVENT_TABLE()

void MessageWindow::Init() {
  FMessageText = nullptr;
  FButtonSizer = nullptr;
}

bool MessageWindow::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog")) return false;
  CreateControls();
  if (GetSizer()) GetSizer()->SetSizeHints(this);
  return true;
}

void MessageWindow::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);
  auto* textRow = new wxBoxSizer(wxHORIZONTAL);
  top->Add(textRow, 0, wxEXPAND | wxALL, 5);
  FMessageText = new wxStaticText(this, wxID_STATIC, "Static text", wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL);
  textRow->Add(FMessageText, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  top->Add(5, 5, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  FButtonSizer = new wxBoxSizer(wxHORIZONTAL);
  top->Add(FButtonSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

int MessageWindow::show(const wxString& message, const wxString& caption, unsigned flags) {
  VXController* controller = VXController::instance();
  controller->applyStyle(this, "Main");
  controller->applyStyle(FMessageText, "Main");
  const Translation::VariableSet noVariables;
  for (const MessageButton& b : messageButtons(flags)) {
    auto* button = new wxButton(this, b.FId, controller->expandw(b.FLabelKey, noVariables), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "button");
    FButtonSizer->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    if (b.FFocused) button->SetFocus();
    button->Bind(wxEVT_BUTTON, &MessageWindow::onButton, this);
    FButtonFlags[b.FId] = b.FFlag;
    controller->applyStyle(button, "TextButton");
  }
  SetTitle(caption);
  FMessageText->SetLabel(message);
  Fit();
  Centre(wxBOTH);
  return ShowModal();
}

void MessageWindow::onButton(wxCommandEvent& event) {
  event.StopPropagation();
  const auto found = FButtonFlags.find(event.GetId());
  if (found != FButtonFlags.end()) EndModal(found->second);
}
