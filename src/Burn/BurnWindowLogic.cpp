#include "Burn/BurnWindowLogic.h"

#include "Burn/BurnController.h"

namespace Burn {

namespace {

constexpr std::uint64_t recorderCheckMS = 500;

bool isBusy(EBurnControllerState state) { return state != Idle && state != CompletedOK && state != Failed; }

}  // namespace

std::uint64_t discsNeeded(std::uint64_t bytes, std::uint64_t discBytes) {
  return bytes / discBytes + (bytes % discBytes != 0 ? 1 : 0);
}

Translation::VariableSet burnVariables(const BurnController& controller) {
  Translation::VariableSet vars;
  vars.add("ErrorCode", controller.errorCode());
  vars.add("TotalSize", controller.totalSize());
  vars.add("PendingSize", controller.pendingSize());
  vars.add("CompletedSize", controller.completedSize());
  vars.add("TotalCount", controller.totalCount());
  vars.add("PendingCount", controller.pendingCount());
  vars.add("CompletedCount", controller.completedCount());
  vars.add("ConsumedCD", controller.consumedCD());
  vars.add("ConsumedDVD", controller.consumedDVD());
  vars.add("RemainingCD", discsNeeded(controller.pendingSize(), cdBytes));
  vars.add("RemainingDVD", discsNeeded(controller.pendingSize(), dvdBytes));
  return vars;
}

std::string burnStatusKey(EBurnControllerState state) {
  return std::string("WindowBurn.Status") + burnControllerStateName(state);
}

int progressBarWidth(int percent, int clientWidth) {
  const float fraction = static_cast<float>(percent) / 100.0f;
  return static_cast<int>(fraction * static_cast<float>(clientWidth));
}

BurnButtons burnButtons(const BurnController* controller, bool cancelRequested, int selectedRows) {
  BurnButtons buttons;
  const bool idle = controller && controller->state() == Idle;
  const bool busy = controller && isBusy(controller->state());
  buttons.start = idle && selectedRows == 1;
  buttons.cancel = busy ? !cancelRequested : idle;
  buttons.grid = !busy;
  return buttons;
}

bool RecorderCheckClock::due(std::uint64_t nowMS) {
  if (nowMS <= FLastMS + recorderCheckMS) return false;
  FLastMS = nowMS;
  return true;
}

}  // namespace Burn
