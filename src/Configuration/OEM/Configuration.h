#pragma once

#include "Configuration/OEM/Group.h"

#include <memory>
#include <string>

namespace Utils {
class RandomAccessStream;
}

namespace OEM {

// The OEM configuration: the tree read from the shipped "VX5.OEM" file.
// Always holds a root; before a load and after a failed one it is empty, so
// every value lookup fails.
class Configuration {
public:
  Configuration();
  ~Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  // Replaces the tree by the file read from the stream; false (and an empty
  // tree) when the file is malformed or cut short.
  [[nodiscard]] bool load(Utils::RandomAccessStream& stream);
  [[nodiscard]] bool save(Utils::RandomAccessStream& stream) const;

  Group& root() { return *FRoot; }
  const Group& root() const { return *FRoot; }

  Group* operator[](const std::string& path) const { return FRoot->group(path); }
  Group* group(const std::string& path) const { return FRoot->group(path); }
  bool groupExists(const std::string& path) const { return FRoot->groupExists(path); }
  Value* operator()(const std::string& path) const { return value(path); }
  Value* value(const std::string& path) const { return static_cast<const Group&>(*FRoot).value(path); }
  bool valueExists(const std::string& path) const { return FRoot->valueExists(path); }

private:
  std::unique_ptr<Group> FRoot;
};

}  // namespace OEM
