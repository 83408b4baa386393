#pragma once

#include <string>

namespace Log {
class ObjectLogger;
}

namespace Configuration {

class Group;

// Persistent storage of the user settings tree.
class Store {
public:
  static constexpr int kindXMLFile = 0;

  virtual ~Store() = default;

  // Writes an empty tree, replacing what was stored.
  [[nodiscard]] virtual bool create() = 0;
  // A new tree owned by the caller, or null when nothing loadable is stored.
  [[nodiscard]] virtual Group* load() = 0;
  [[nodiscard]] virtual bool save(const Group& root) = 0;
  virtual void log(Log::ObjectLogger& logger) const = 0;

  // Kind 0: a StoreXMLFile for the file name; null for any other kind.
  // Owned by the caller. Defined beside StoreXMLFile.
  static Store* createStore(int kind, const std::string& fileName);
};

}  // namespace Configuration
