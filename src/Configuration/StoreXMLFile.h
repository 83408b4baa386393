#pragma once

#include "Configuration/Store.h"

#include <string>

namespace XML {
class Element;
}

namespace Configuration {

// The user settings as an XML file: root element "Config", one element per
// group and value, named after it, with the attributes "Type" and "Value".
//
// Saving never leaves a half-written file: the document goes to a new file
// beside the old one, which is synced and then renamed over it. `create`
// first moves an existing file aside to <name>.bak (<name>.bak.N when that is
// taken; never overwriting) with one warning that names the backup, so the
// settings of a file that no longer loads are not lost.
class StoreXMLFile : public Store {
public:
  // Deeper groups make the file unloadable rather than the reader recurse.
  static constexpr int maxDepth = 64;

  // A leading "~" becomes $HOME when HOME is set.
  explicit StoreXMLFile(const std::string& fileName);

  [[nodiscard]] bool create() override;
  [[nodiscard]] Group* load() override;
  [[nodiscard]] bool save(const Group& root) override;
  void log(Log::ObjectLogger& logger) const override;

  const std::string& fileName() const { return FFileName; }

private:
  [[nodiscard]] bool moveAside();

  std::string FFileName;
};

}  // namespace Configuration
