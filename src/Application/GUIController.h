#pragma once

#include "Application/Controller.h"

namespace Application {

// The controller layer the GUI toolkit drives: whoever owns the program's
// 50 ms timer calls onTimer, and the idle handler calls handleIdle. This part
// holds no window and no toolkit object, so the application layer above it
// runs headless under test; the toolkit's own half (splash, fatal-error box,
// key sequences, styles) builds on it.
class GUIController : public Controller {
 public:
  using Controller::Controller;

  // The single-instance check and the system information; the toolkit half
  // adds its timer and idle handler.
  void initialize() override;
  // One tick of the GUI timer: a pending signal of a secondary instance.
  virtual void onTimer();
  // Work done when the event queue runs empty; nothing here.
  virtual void handleIdle() {}
};

}  // namespace Application
