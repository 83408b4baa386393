#pragma once

#include "Translation/VariableSet.h"

#include <string>

namespace DiscRec {
class Device;
class Manager;
}  // namespace DiscRec
namespace Log {
class ObjectLogger;
}

namespace Burn {

// One disc recorder as the GUI keeps it: its id, looked up again in the
// manager's list whenever the device is needed (device objects do not
// survive a refresh of the list), and the translation variables that
// describe it and its medium. GUI thread only.
class RecorderInfo {
public:
  // The manager is borrowed and outlives the object. Does not refresh.
  RecorderInfo(DiscRec::Manager* manager, const std::string& id);

  const std::string& id() const { return FID; }
  // Null when the manager's list has no device with the id.
  DiscRec::Device* device() const;
  // Rebuilds the variables from the device; without one, logs and keeps the
  // previous variables.
  void refresh();
  // Replaces `vars` by a copy of the recorder's variables.
  void getVariables(Translation::VariableSet& vars) const { vars = FVariables; }

  void log(Log::ObjectLogger& logger) const;

private:
  DiscRec::Manager* FManager;
  const std::string FID;
  Translation::VariableSet FVariables;
};

}  // namespace Burn
