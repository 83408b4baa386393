#include "Application/ControllerSingleInstance.h"

namespace Application {

void ControllerSingleInstance::signalReceived() {
  if (FOnSignal) FOnSignal();
}

}  // namespace Application
