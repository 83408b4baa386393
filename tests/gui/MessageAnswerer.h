#pragma once

#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

// Answers every modal message window that comes up while it lives, by
// pressing its first button (Ok of an Ok box), and keeps each one's caption
// and text. `beforeAnswer`, when set, runs with the window still on screen
// (for a screenshot).
class MessageAnswerer {
 public:
  struct Message {
    std::wstring FCaption;
    std::wstring FText;
  };

  MessageAnswerer();
  ~MessageAnswerer();

  std::vector<Message> FMessages;
  std::function<void(wxWindow*)> beforeAnswer;

 private:
  void onTimer(wxTimerEvent& event);
  wxTimer FTimer;
};
