#include "Application/ControllerEventHandler.h"

namespace Application {

namespace {

ControllerEventHandlerSet* processHandlerSet = nullptr;

}  // namespace

void setProcessHandlerSet(ControllerEventHandlerSet* handlers) { processHandlerSet = handlers; }

ControllerEventHandler::ControllerEventHandler() {
  if (processHandlerSet) processHandlerSet->add(this);
}

ControllerEventHandler::ControllerEventHandler(const ControllerEventHandler&) : ControllerEventHandler() {}

ControllerEventHandler::~ControllerEventHandler() {
  if (processHandlerSet) processHandlerSet->remove(this);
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
