#include "Application/GUIController.h"

namespace Application {

void GUIController::initialize() { Controller::initialize(); }

void GUIController::onTimer() { checkSingleInstanceSignal(); }

}  // namespace Application
