#include "MessageAnswerer.h"

#include "MessageButtons.h"
#include "MessageWindow.h"

MessageAnswerer::MessageAnswerer() {
  FTimer.Bind(wxEVT_TIMER, &MessageAnswerer::onTimer, this);
  FTimer.Start(20);
}

MessageAnswerer::~MessageAnswerer() { FTimer.Stop(); }

void MessageAnswerer::onTimer(wxTimerEvent&) {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* message = dynamic_cast<MessageWindow*>(window);
    if (!message || !message->IsModal()) continue;
    // A later window may take the address of one answered before: the mark
    // goes on the window itself.
    if (message->GetName() == "answered") continue;
    wxWindow* button = message->FindWindow(messageFirstButtonId);
    if (!button) continue;
    message->SetName("answered");
    Message seen;
    seen.FCaption = message->GetTitle().ToStdWstring();
    seen.FText = message->message().ToStdWstring();
    FMessages.push_back(seen);
    if (beforeAnswer) beforeAnswer(message);
    wxCommandEvent event(wxEVT_BUTTON, messageFirstButtonId);
    event.SetEventObject(button);
    button->GetEventHandler()->AddPendingEvent(event);
  }
}
