#include "Configuration/Store.h"

#include "Configuration/StoreXMLFile.h"

namespace Configuration {

Store* Store::createStore(int kind, const std::string& fileName) {
  return kind == kindXMLFile ? new StoreXMLFile(fileName) : nullptr;
}

}  // namespace Configuration
