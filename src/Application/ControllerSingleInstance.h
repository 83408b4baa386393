#pragma once

#include "Foundation/SingleInstance.h"

#include <functional>
#include <string>
#include <utility>

namespace Application {

// The controller's single-instance lock: a signal from a secondary instance
// calls `onSignal` (the controller's handleSignalFromSecondaryInstance). The
// controller owns the lock, so the call never outlives it.
class ControllerSingleInstance : public Utils::SingleInstance {
public:
  ControllerSingleInstance(const std::string& identifier, std::function<void()> onSignal)
      : Utils::SingleInstance(identifier), FOnSignal(std::move(onSignal)) {}

protected:
  void signalReceived() override;

private:
  std::function<void()> FOnSignal;
};

}  // namespace Application
