#pragma once

#include "pages/PageHost.h"

namespace Burn {
class Recorders;
}

// What the Completed page asks of the wizard besides what every page asks:
// the start again from the Welcome page, and the disc recorders its burn
// window lists. The wizard controller implements it. GUI thread only.
class CompletedPageHost : public PageHost {
 public:
  // The wizard shows the Welcome page once the event being handled is over:
  // the switch deletes the page that asks, whose handler is still running.
  virtual void restartWizard() = 0;
  // Listed once at start, again when the burn window finds none.
  virtual Burn::Recorders& recorders() = 0;

 protected:
  ~CompletedPageHost() = default;
};
