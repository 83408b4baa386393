#pragma once

#include "Engine/EngineTypes.h"

#include <set>
#include <string>

namespace VX {
class Korvex;
class RecoveredFileInfo;
}  // namespace VX

namespace VXApp {

// Which named files of a merged scan the user's choice of file types asks
// for. The engine hands over every file a file system names; the choice
// speaks of types, so a named file is taken when the content scan
// recognized an enabled type in its data, or when its name's extension is of
// the family of an enabled type ("MVI_0001.MP4" with QuickTime on). A name
// whose extension no type of the program has (".TXT", ".XML", none) is taken
// too: no choice of types speaks against it.
class NamedFileFilter {
 public:
  // Reads the engine's types and which are enabled, once.
  explicit NamedFileFilter(const VX::Korvex& engine);
  bool wants(const VX::RecoveredFileInfo& info) const;

 private:
  std::set<VX::EFileType> FEnabledTypes;
  std::set<std::string> FEnabledFamilies;
  std::set<std::string> FKnownFamilies;
};

}  // namespace VXApp
