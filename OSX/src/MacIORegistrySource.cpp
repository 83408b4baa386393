#include "OSX/src/MacIORegistrySource.h"

#include <mutex>

#include "linux/SysfsRegistry.h"

namespace Devices::OSX::MacIORegistry {

namespace {

std::mutex& sourceLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<Platform::RegistrySource>& installed() {
  static std::shared_ptr<Platform::RegistrySource> source;
  return source;
}

}  // namespace

std::shared_ptr<Platform::RegistrySource> registrySource() {
  std::lock_guard<std::mutex> lock(sourceLock());
  auto& source = installed();
  // The machine's registry is read on first use, not at start-up.
  if (!source) source = std::make_shared<Platform::SysfsRegistry>("/sys");
  return source;
}

std::shared_ptr<Platform::RegistrySource> setRegistrySource(std::shared_ptr<Platform::RegistrySource> source) {
  std::lock_guard<std::mutex> lock(sourceLock());
  auto previous = std::move(installed());
  installed() = std::move(source);
  return previous;
}

}  // namespace Devices::OSX::MacIORegistry
