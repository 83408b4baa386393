#pragma once

#include "Configuration/OEM/Configuration.h"
#include "Engine/EngineTypes.h"
#include "Translation/TranslationManager.h"

#include <cstdint>
#include <string>

namespace CommandLine {

// The wizard's resource folder as a program without a display reads it: the
// OEM file and the English texts, for the names of devices, volumes and
// category folders that the wizard uses.
class ProgramResources {
 public:
  ProgramResources() : FTexts(nullptr) {}
  // <folder of the running program>/../share/vx5, as the wizard finds it.
  static std::string defaultFolder();
  // "" when both loaded, else what is missing.
  std::string load(const std::string& folder);

  Translation::TranslationManager& texts() { return FTexts; }
  const OEM::Configuration& oem() const { return FOem; }

  // The folder a carved file of the category is saved in, as the wizard
  // names it ("Pictures"); "" when the OEM file keeps them in one folder.
  std::string categoryFolder(VX::EFileCategory category);
  // The folder of a volume without a label ("Volume 2").
  std::string unnamedVolume(std::uint32_t index);

 private:
  Translation::TranslationManager FTexts;
  OEM::Configuration FOem;
};

}  // namespace CommandLine
