// The user settings file reader over the input: the input as the settings
// file, loaded into a settings tree. A tree that loads is saved and must load
// again, or the next start would lose every setting in it.

#include "Configuration/Group.h"
#include "Configuration/StoreXMLFile.h"
#include "Foundation/LogDispatcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The store reads a file by name: one scratch file per process.
std::string scratchName() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/vx5-fuzz-config-" + std::to_string(::getpid()) + ".xml";
}

bool writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::globalLevel = 5;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string name = scratchName();
  if (!writeFile(name, data, size)) return 0;
  Configuration::StoreXMLFile store(name);
  std::unique_ptr<Configuration::Group> tree(store.load());
  if (tree) {
    if (!store.save(*tree)) __builtin_trap();
    std::unique_ptr<Configuration::Group> again(store.load());
    if (!again) __builtin_trap();
  }
  ::unlink(name.c_str());
  return 0;
}
