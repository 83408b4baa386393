#pragma once

#include <cstdint>

namespace Burn {

enum EBurnControllerState : std::int32_t {
  Idle,
  WaitingForMedia,
  CheckingMedia,
  BuildingImage,
  InitializingWrite,
  Writing,
  FinalizingWrite,
  CompletedOK,  // every queued file is on a written disc; final
  Failed,       // the run ended with the controller's error code; final
};

// "Idle" ... "Failed"; "<Unknown>" for any other value.
const char* burnControllerStateName(EBurnControllerState state);

}  // namespace Burn
