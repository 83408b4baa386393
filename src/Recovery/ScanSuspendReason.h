#pragma once

namespace VXApp {

// Why a scan stands still, beyond the user's own pause.
enum class EScanSuspendReason {
  none = 0,                // running, or paused by the user
  outOfWorkSpace = 1,      // no room for the next work file
  workFileNotCreated = 2,  // a work file could not be made for another reason
};

}  // namespace VXApp
