#include "MessageWindow.h"

#include "MessageButtons.h"
#include "MessageLayout.h"
#include "ProgramIcon.h"
#include "VXApp/VXBaseController.h"
#include "WizardHost.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/TextWrap.h"
#include "WXUtils/TransparentText.h"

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

}  // namespace

static_assert(mfCentre == static_cast<unsigned>(wxCENTRE) && mfYes == wxYES && mfOk == wxOK && mfNo == wxNO && mfCancel == wxCANCEL &&
                  mfNoDefault == wxNO_DEFAULT && mfCancelDefault == static_cast<unsigned>(wxCANCEL_DEFAULT),
              "message flags are the toolkit's message box flags");

wxIMPLEMENT_CLASS(MessageWindow, wxDialog);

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
  useProgramIcon(*this);
  Bind(wxEVT_CHAR_HOOK, &MessageWindow::OnCharHook, this);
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
  FWizard.applyStyle(this, "Main");
  FWizard.applyStyle(FMessageText, "Main");
  buildButtons(flags);
  SetTitle(caption);
  setMessage(message);
  FShown = MessageContent{message.ToStdWstring(), caption.ToStdWstring(), flags, FButtonLabels};
  // Fitted with the text's size as the least client size: the toolkit learns
  // the window manager's decorations only once the window is up, and would
  // take them from the text's room rather than grow the frame.
  GetSizer()->SetSizeHints(this);
  fitTitle();
  Centre(wxBOTH);
  if (FFollower) {
    FFollowTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &MessageWindow::OnFollowTimer, this, FFollowTimer.GetId());
    FFollowTimer.Start(followIntervalMs);
  }
  const int answer = ShowModal();
  FFollowTimer.Stop();
  return answer;
}

void MessageWindow::buildButtons(unsigned flags) {
  FButtonSizer->Clear(true);
  FButtonFlags.clear();
  // Escape presses nothing unless a button says so (OnCharHook); the close
  // box keeps answering wxID_CANCEL.
  SetEscapeId(wxID_NONE);
  FEscapeButtonId = wxID_NONE;
  const Translation::VariableSet noVariables;
  const std::vector<MessageButton> buttons = messageButtons(flags);
  // Without a default the first button has the focus, as when the window opened.
  const bool anyFocused = std::any_of(buttons.begin(), buttons.end(), [](const MessageButton& b) { return b.FFocused; });
  for (const MessageButton& b : buttons) {
    const auto own = FButtonLabels.find(b.FFlag);
    const wxString label(own != FButtonLabels.end() ? own->second : FWizard.application().expandw(b.FLabelKey, noVariables));
    auto* button = new wxButton(this, b.FId, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    FButtonSizer->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    if (b.FFocused) button->SetDefault();
    if (b.FFocused || (!anyFocused && b.FId == buttons.front().FId)) button->SetFocus();
    if (b.FEscape) FEscapeButtonId = b.FId;
    button->Bind(wxEVT_BUTTON, &MessageWindow::onButton, this);
    FButtonFlags[b.FId] = b.FFlag;
    FWizard.applyStyle(button, "TextButton");
  }
}

void MessageWindow::OnCharHook(wxKeyEvent& event) {
  wxWindow* button = FEscapeButtonId == wxID_NONE ? nullptr : FindWindow(FEscapeButtonId);
  if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers() || button == nullptr || !button->IsEnabled()) {
    event.Skip();
    return;
  }
  wxCommandEvent click(wxEVT_BUTTON, FEscapeButtonId);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

void MessageWindow::OnFollowTimer(wxTimerEvent& /*event*/) {
  if (!FFollower || !IsModal()) return;
  MessageFollowUp next;
  WXUtils::runGuarded("MessageWindow::OnFollowTimer", [&] { next = FFollower(); });
  if (next.FEndAnswer) {
    FFollowTimer.Stop();
    EndModal(*next.FEndAnswer);
    return;
  }
  if (!next.FContent || *next.FContent == FShown) return;
  FShown = *next.FContent;
  // The window keeps its place; the focus goes to the new default button.
  FButtonLabels = next.FContent->FButtonLabels;
  buildButtons(next.FContent->FFlags);
  SetTitle(wxString(next.FContent->FCaption));
  setMessage(wxString(next.FContent->FMessage));
  GetSizer()->SetSizeHints(this);
  fitTitle();
  Layout();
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
      layoutMessage(message.ToStdWstring(), WXUtils::textCharacterWidths(dc, message), dc.GetCharWidth(),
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

// The title bar's font is the window manager's: the window's own font in
// bold, a little larger, stands in for it.
void MessageWindow::fitTitle() {
  wxFont font = GetFont();
  font.MakeBold();
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(font);
  const int displayIndex = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
  const wxRect screen = wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex)).GetClientArea();
  const wxSize client = GetClientSize();
  const int width = messageClientWidth(client.x, dc.GetTextExtent(GetTitle()).x, screen.width - 2 * screenMargin);
  if (width <= client.x) return;
  SetMinClientSize(wxSize(width, client.y));
  SetClientSize(wxSize(width, client.y));
  Layout();
}

void MessageWindow::onButton(wxCommandEvent& event) {
  event.StopPropagation();
  const auto found = FButtonFlags.find(event.GetId());
  if (found != FButtonFlags.end()) EndModal(found->second);
}
