#pragma once

// What the burn window shows and allows, decided without the toolkit: the
// variables of its status and statistics texts, the keys of those texts, the
// width of the progress bar, which controls are enabled, and when the
// recorders are looked at again.

#include "Burn/BurnControllerState.h"
#include "Translation/VariableSet.h"

#include <cstdint>
#include <string>

namespace Burn {

class BurnController;

// Bytes of a CD (333,000 sectors) and of a DVD (2,295,104 sectors).
inline constexpr std::uint64_t cdBytes = 681984000;
inline constexpr std::uint64_t dvdBytes = 4700372992;

// Discs of `discBytes` needed for `bytes`, rounded up; 64-bit throughout.
std::uint64_t discsNeeded(std::uint64_t bytes, std::uint64_t discBytes);

// "ErrorCode", "TotalSize", "PendingSize", "CompletedSize", "TotalCount",
// "PendingCount", "CompletedCount", "ConsumedCD", "ConsumedDVD",
// "RemainingCD", "RemainingDVD".
Translation::VariableSet burnVariables(const BurnController& controller);

// "WindowBurn.Status" followed by the state's name.
std::string burnStatusKey(EBurnControllerState state);

// Pixels of the bar for `percent` of a panel `clientWidth` wide (the
// fraction as a float, truncated).
int progressBarWidth(int percent, int clientWidth);

struct BurnButtons {
  bool start = false;
  bool cancel = false;
  bool grid = false;
};

// controller: null before the window has made one. Cancel closes the window
// while Idle and stops the run once; a run then ends by itself (after the
// disc being recorded, if any), so Cancel stays disabled until it has.
BurnButtons burnButtons(const BurnController* controller, bool cancelRequested, int selectedRows);

// The window looks at its recorders when more than 500 ms have passed since
// it last did.
class RecorderCheckClock {
public:
  explicit RecorderCheckClock(std::uint64_t nowMS) : FLastMS(nowMS) {}
  // True, and the check counts as done now, when one is due.
  [[nodiscard]] bool due(std::uint64_t nowMS);

private:
  std::uint64_t FLastMS;
};

}  // namespace Burn
