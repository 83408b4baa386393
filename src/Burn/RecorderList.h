#pragma once

#include "Burn/RecorderInfo.h"
#include "Burn/Recorders.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace DiscRec {
class Manager;
}

namespace Burn {

// The machine's disc recorders as the wizard keeps them: a device list of
// its own and one RecorderInfo per device that is a recorder, in the list's
// order, with an index by id. Built when asked (the wizard does so once, at
// start); GUI thread only.
class RecorderList final : public Recorders {
public:
  RecorderList();
  ~RecorderList();
  RecorderList(const RecorderList&) = delete;
  RecorderList& operator=(const RecorderList&) = delete;

  // Reads the device list again and replaces every entry.
  void rebuild() override;
  int count() const override { return static_cast<int>(FRecorders.size()); }
  // Null outside 0 .. count() - 1.
  RecorderInfo* recorder(int index) const override;
  // Of two devices with one id, the later one; null for an unknown id.
  RecorderInfo* recorderById(const std::string& id) const override;
  DiscRec::Manager& manager() const { return *FManager; }

private:
  std::unique_ptr<DiscRec::Manager> FManager;
  std::deque<std::unique_ptr<RecorderInfo>> FRecorders;
  std::map<std::string, RecorderInfo*> FById;
};

}  // namespace Burn
