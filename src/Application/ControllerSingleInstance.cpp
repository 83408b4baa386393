#include "Application/ControllerSingleInstance.h"

#include "Application/Controller.h"

namespace Application {

void ControllerSingleInstance::signalReceived() {
  if (globalController) globalController->handleSignalFromSecondaryInstance();
}

}  // namespace Application
