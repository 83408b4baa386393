#pragma once

#include "Foundation/SingleInstance.h"

#include <string>

namespace Application {

// The controller's single-instance lock: a signal from a secondary instance
// reaches the process-wide controller (handleSignalFromSecondaryInstance).
class ControllerSingleInstance : public Utils::SingleInstance {
public:
  explicit ControllerSingleInstance(const std::string& identifier) : Utils::SingleInstance(identifier) {}

protected:
  void signalReceived() override;
};

}  // namespace Application
