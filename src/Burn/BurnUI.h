#pragma once

#include "Burn/BurnControllerState.h"

#include <cstdint>

namespace Burn {

// The burn controller's reports to its window, made on the GUI thread from
// within the controller's start, cancel and tick.
class BurnUI {
public:
  virtual ~BurnUI() = default;
  virtual void stateChanged(EBurnControllerState state) = 0;
  virtual void progress(int percent) = 0;
  // Not one waiting file fits on the disc in the recorder; the disc would
  // need at least this many bytes. The tray is already open.
  virtual void mediaTooSmall(std::uint64_t minimumSize) = 0;
};

}  // namespace Burn
