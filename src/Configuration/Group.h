#pragma once

#include "Configuration/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace Configuration {

// A named folder of user settings: child groups and values, two separate
// name spaces, in insertion order, owned. Paths are split at "/"; leading,
// doubled and trailing slashes are ignored. `group` and `value` create what
// is missing; the find/has lookups create nothing. One thread at a time.
class Group {
public:
  explicit Group(const std::string& name = "") : FName(name) {}
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group();

  const std::string& name() const { return FName; }

  Group* group(const std::string& path);
  Group* findGroup(const std::string& path) const;
  bool hasGroup(const std::string& path) const;
  bool removeGroup(const std::string& path);

  Value* value(const std::string& path);
  Value* findValue(const std::string& path) const;
  bool hasValue(const std::string& path) const;
  bool removeValue(const std::string& path);

  std::size_t directChildGroupCount() const { return FGroups.size(); }
  // Null when the index is out of range.
  Group* directChildGroupPtr(std::size_t index) const;
  std::size_t directChildValueCount() const { return FValues.size(); }
  Value* directChildValuePtr(std::size_t index) const;

  // Head: up to the first "/" after any leading slashes; rest: after it.
  static void splitPath(const std::string& path, std::string& head, std::string& rest);

private:
  Group* childGroup(const std::string& name) const;
  Value* childValue(const std::string& name) const;

  std::string FName;
  std::vector<std::unique_ptr<Group>> FGroups;
  std::vector<std::unique_ptr<Value>> FValues;
};

}  // namespace Configuration
