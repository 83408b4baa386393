#pragma once

#include <memory>

#include "linux/RegistrySource.h"

namespace Devices::OSX::MacIORegistry {

// The registry that the registry functions and MacIO::MacIOObject read: the
// machine's own (sysfs below /sys) unless another one was installed. Callers
// hold the answer for as long as they use handles from it.
std::shared_ptr<Platform::RegistrySource> registrySource();

// Installs `source` (null: the machine's again) and answers the one it
// replaces. Not for use while another thread reads the registry.
std::shared_ptr<Platform::RegistrySource> setRegistrySource(std::shared_ptr<Platform::RegistrySource> source);

// Installs a registry for its own lifetime (tests, a sysfs tree elsewhere).
class ScopedRegistrySource {
 public:
  explicit ScopedRegistrySource(std::shared_ptr<Platform::RegistrySource> source)
      : FPrevious(setRegistrySource(std::move(source))) {}
  ~ScopedRegistrySource() { setRegistrySource(FPrevious); }
  ScopedRegistrySource(const ScopedRegistrySource&) = delete;
  ScopedRegistrySource& operator=(const ScopedRegistrySource&) = delete;

 private:
  std::shared_ptr<Platform::RegistrySource> FPrevious;
};

}  // namespace Devices::OSX::MacIORegistry
