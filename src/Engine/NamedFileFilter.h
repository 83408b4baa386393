#pragma once

#include "Engine/EngineTypes.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace VX {

class RecoveredFileInfo;

// Which named files of a merged scan the user's choice of file types asks
// for. The file systems name every file; the choice speaks of types, so a
// named file is taken when the content scan recognized an enabled type in
// its data, or when its name's extension is of the family of an enabled type
// ("MVI_0001.MP4" with QuickTime on). A name whose extension no type of the
// program has (".TXT", ".XML", none) is taken too: no choice of types speaks
// against it.
class NamedFileFilter {
 public:
  // Reads which of the types are enabled, once (as the scan begins).
  NamedFileFilter(const std::vector<EFileType>& types, const std::function<bool(EFileType)>& enabled);
  bool wants(const RecoveredFileInfo& info) const;

 private:
  std::set<EFileType> FEnabledTypes;
  std::set<std::string> FEnabledFamilies;
  std::set<std::string> FKnownFamilies;
};

}  // namespace VX
