#include "MessageWindow.h"

#include "MessageButtons.h"
#include "MessageLayout.h"
#include "VXController.h"
#include "WXUtils/TextWrap.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

namespace {

// Room kept free between the window and the edges of the screen.
constexpr int screenMargin = 32;

// Each character's width in the font, measured line by line: a line feed
// takes no room.
std::vector<int> messageCharacterWidths(wxDC& dc, const wxString& text) {
  std::vector<int> widths;
  widths.reserve(text.length());
  wxString line;
  auto flush = [&] {
    wxArrayInt prefix;
    if (!line.empty()) dc.GetPartialTextExtents(line, prefix);
    const std::vector<int> own = WXUtils::characterWidths(std::vector<int>(prefix.begin(), prefix.end()));
    widths.insert(widths.end(), own.begin(), own.end());
    widths.resize(widths.size() + (line.length() - std::min(line.length(), own.size())), 0);
    line.clear();
  };
  for (const wxUniChar c : text) {
    if (c == '\n') {
      flush();
      widths.push_back(0);
    } else {
      line += c;
    }
  }
  flush();
  return widths;
}

}  // namespace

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
    const auto own = FButtonLabels.find(b.FFlag);
    const wxString label = own != FButtonLabels.end() ? own->second : wxString(controller->expandw(b.FLabelKey, noVariables));
    auto* button = new wxButton(this, b.FId, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    FButtonSizer->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    if (b.FFocused) button->SetFocus();
    button->Bind(wxEVT_BUTTON, &MessageWindow::onButton, this);
    FButtonFlags[b.FId] = b.FFlag;
    controller->applyStyle(button, "TextButton");
  }
  SetTitle(caption);
  setMessage(message);
  Fit();
  Centre(wxBOTH);
  return ShowModal();
}

// The message wraps at a readable width and never makes the window wider or
// taller than the screen: long paths and sentences otherwise stay on one line.
void MessageWindow::setMessage(const wxString& message) {
  FMessage = message;
  const int displayIndex = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
  const wxRect screen = wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex)).GetClientArea();
  // Everything around the text: the frame, the borders and the button row,
  // taken while the text still holds its one-line initial label.
  const wxSize frame = GetSize() - GetClientSize();
  const wxSize around = GetSizer()->CalcMin() - FMessageText->GetBestSize() + frame;
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(FMessageText->GetFont());
  const MessageLayout layout =
      layoutMessage(message.ToStdWstring(), messageCharacterWidths(dc, message), dc.GetCharWidth(),
                    screen.width - around.x - 2 * screenMargin, dc.GetCharHeight(),
                    screen.height - around.y - 2 * screenMargin);
  wxString wrapped;
  for (const std::wstring& line : layout.lines) {
    if (!wrapped.empty()) wrapped += '\n';
    wrapped += line;
  }
  // As text: an ampersand in a path is no mnemonic.
  FMessageText->SetLabelText(wrapped);
}

void MessageWindow::onButton(wxCommandEvent& event) {
  event.StopPropagation();
  const auto found = FButtonFlags.find(event.GetId());
  if (found != FButtonFlags.end()) EndModal(found->second);
}
