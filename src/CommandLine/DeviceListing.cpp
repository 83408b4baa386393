#include "CommandLine/DeviceListing.h"

#include "CommandLine/ProgramResources.h"
#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "Recovery/DeviceLists.h"
#include "Recovery/DeviceVariables.h"
#include "Translation/VariableSet.h"

namespace CommandLine {

std::vector<std::string> deviceListLines(VX::Korvex& engine, ProgramResources& resources) {
  std::vector<std::string> lines;
  if (engine.refreshDevices() != ErrorCodes::resOK) return lines;
  VXApp::DeviceLists lists;
  lists.rebuild(engine, resources.oem(), false);
  for (int i = 0; i < lists.deviceCount(); ++i) {
    const VX::Device& device = *lists.device(i);
    Translation::VariableSet vars;
    VXApp::fillInDeviceVars(device, vars);
    const char* kind = device.deviceClass() == VX::dcPhysical  ? "PhysicalDeviceLine"
                       : device.deviceClass() == VX::dcLogical ? "LogicalDeviceLine"
                                                               : "VirtualDeviceLine";
    const std::string prefix = std::string("PageDevice.") + kind;
    std::string line = device.deviceClass() == VX::dcLogical ? "  " : "";
    line += resources.texts().expand(prefix + "1", vars) + ": " + resources.texts().expand(prefix + "2", vars);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace CommandLine
