#include "Burn/RecorderList.h"

#include "DiscRec/DiscRec.h"

namespace Burn {

RecorderList::RecorderList() : FManager(std::make_unique<DiscRec::Manager>()) {}

// The entries go before the manager they look their devices up in.
RecorderList::~RecorderList() {
  FById.clear();
  FRecorders.clear();
}

void RecorderList::rebuild() {
  FManager->refresh();
  FById.clear();
  FRecorders.clear();
  const std::int64_t count = FManager->getDeviceCount();
  for (std::int32_t i = 0; i < count; ++i) {
    DiscRec::Device* device = FManager->device(i);
    if (!device->isRecorder()) continue;
    FRecorders.push_back(std::make_unique<RecorderInfo>(FManager.get(), device->id()));
    FById[device->id()] = FRecorders.back().get();
  }
}

RecorderInfo* RecorderList::recorder(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FRecorders.size()) return nullptr;
  return FRecorders[static_cast<std::size_t>(index)].get();
}

RecorderInfo* RecorderList::recorderById(const std::string& id) const {
  auto it = FById.find(id);
  return it == FById.end() ? nullptr : it->second;
}

}  // namespace Burn
