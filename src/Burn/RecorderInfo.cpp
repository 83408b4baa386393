#include "Burn/RecorderInfo.h"

#include "DiscRec/DiscRec.h"
#include "Foundation/Log.h"

namespace Burn {

RecorderInfo::RecorderInfo(DiscRec::Manager* manager, const std::string& id) : FManager(manager), FID(id) {}

DiscRec::Device* RecorderInfo::device() const { return FManager->deviceById(FID); }

void RecorderInfo::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FID", FID); }

void RecorderInfo::refresh() {
  DiscRec::Device* recorder = device();
  if (!recorder) {
    LOG_ERROR << "no device for id " << FID;
    return;
  }
  Translation::VariableSet vars;
  vars.add("ID", recorder->id());
  vars.add("ProductID", recorder->productID());
  vars.add("VendorID", recorder->vendorID());
  vars.add("ProductRevision", recorder->productRevision());
  vars.add("VolumeName", recorder->volumeName());
  std::string mountPoints;
  const std::uint64_t count = recorder->getVolumePathNameCount();
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string& path = recorder->getVolumePathName(i);
    vars.add("MountPoint" + std::to_string(i), path);
    if (!mountPoints.empty()) mountPoints += " ";
    mountPoints += path;
  }
  vars.add("MountPoints", mountPoints);
  // Both answers come from one read of the medium (the device caches it).
  vars.add("MediaLoadState", DiscRec::loadStateName(recorder->getMediaLoadState()));
  vars.add("MediaType", DiscRec::mediaTypeName(recorder->getMediaType()));
  FVariables = vars;
}

}  // namespace Burn
