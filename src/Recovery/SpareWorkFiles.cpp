#include "Recovery/SpareWorkFiles.h"

#include "Recovery/WorkDirectories.h"

namespace VXApp {

SpareWorkFiles::SpareWorkFiles(WorkDirectories& workDirectories) : FWorkDirectories(workDirectories) {}

SpareWorkFiles::~SpareWorkFiles() { stop(); }

int SpareWorkFiles::execute() {
  setName("SpareWorkFiles");
  while (!terminated()) {
    const std::size_t have = FWorkDirectories.spareFileCount();
    if (have < spares) (void)FWorkDirectories.makeSpareFiles(spares - have);
    std::unique_lock<std::mutex> lock(FMutex);
    FWake.wait(lock, [this] { return FWoken; });
    FWoken = false;
  }
  return 0;
}

void SpareWorkFiles::wake() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FWoken = true;
  }
  FWake.notify_one();
}

void SpareWorkFiles::taken(std::size_t sparesLeft) {
  if (sparesLeft < refillBelow) wake();
}

void SpareWorkFiles::stop() {
  terminate();
  wake();
  join();
  FWorkDirectories.dropSpareFiles();
}

}  // namespace VXApp
