#include "Application/ControllerEventHandler.h"

#include "Application/Controller.h"

namespace Application {

ControllerEventHandler::ControllerEventHandler() {
  if (globalController) globalController->addEventHandler(this);
}

ControllerEventHandler::ControllerEventHandler(const ControllerEventHandler&) : ControllerEventHandler() {}

ControllerEventHandler::~ControllerEventHandler() {
  if (globalController) globalController->removeEventHandler(this);
}

void ControllerEventHandlerSet::add(ControllerEventHandler* handler) {
  if (depth_ == 0) {
    handlers_.insert(handler);
    return;
  }
  pendingRemovals_.erase(handler);
  if (!handlers_.count(handler)) pendingAdditions_.insert(handler);
}

void ControllerEventHandlerSet::remove(ControllerEventHandler* handler) {
  if (depth_ == 0) {
    handlers_.erase(handler);
    return;
  }
  pendingAdditions_.erase(handler);
  if (handlers_.count(handler)) pendingRemovals_.insert(handler);
}

void ControllerEventHandlerSet::unlock() {
  if (--depth_ != 0) return;
  handlers_.insert(pendingAdditions_.begin(), pendingAdditions_.end());
  pendingAdditions_.clear();
  for (ControllerEventHandler* handler : pendingRemovals_) handlers_.erase(handler);
  pendingRemovals_.clear();
}

}  // namespace Application
