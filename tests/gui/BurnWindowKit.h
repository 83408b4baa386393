#pragma once

// The burn window run modally over a wizard controller, driven by a script:
// each step runs on a 20 ms timer while the window is modal and no message
// is open, until it answers true; messages are written down and answered
// with OK. A run that does not end in time is cut short.

#include "WindowBurn.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class VXController;

namespace BurnWindowKit {

struct Message {
  std::wstring title;
  std::wstring text;
};

using Step = std::function<bool(WindowBurn&)>;

class Session {
 public:
  explicit Session(VXController& controller);
  // Runs the window until it closes; false when it had to be cut short or
  // steps were left.
  bool run(std::vector<Step> steps, int timeoutMs = 15000);
  // Called for each message while it is on the screen, before it is answered.
  std::function<void(WindowBurn&, const Message&)> FOnMessage;

  WindowBurn window;
  std::vector<Message> messages;
  std::size_t stepsDone = 0;
};

// A posted click on the window's button, as the toolkit delivers one.
void click(WindowBurn& window, int buttonId);

// One-shot gate between the test and a burn thread that gives up after a
// few seconds, so that a failed test cannot hang on it.
class Gate {
 public:
  void open();
  bool wait();

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FOpen = false;
};

}  // namespace BurnWindowKit
