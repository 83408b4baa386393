#pragma once

#include "Configuration/OEM/Configuration.h"
#include "Engine/EngineTypes.h"
#include "Translation/TranslationManager.h"

#include <cstdint>
#include <future>
#include <mutex>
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
  // As load(), on a thread of its own: parsing the language file and the
  // OEM file was a tenth of a small run's scan thread, and nothing needs
  // them before the first file is named. Every call below waits for it.
  void startLoading(const std::string& folder);
  // What the latest load of either kind returned; "" before any.
  std::string problem();

  Translation::TranslationManager& texts() {
    waitLoaded();
    return FTexts;
  }
  const OEM::Configuration& oem() {
    waitLoaded();
    return FOem;
  }

  // The folder a carved file of the category is saved in, as the wizard
  // names it ("Pictures"); "" when the OEM file keeps them in one folder.
  std::string categoryFolder(VX::EFileCategory category);
  // The folder of a volume without a label ("Volume 2").
  std::string unnamedVolume(std::uint32_t index);

 private:
  std::string loadFrom(const std::string& folder);
  void waitLoaded();

  Translation::TranslationManager FTexts;
  OEM::Configuration FOem;
  std::string FProblem;
  std::mutex FLoadingMutex;  // the namers may ask from the scan's threads
  // Declared last: destroyed (the loading joined) before what it fills.
  std::shared_future<std::string> FLoading;
};

}  // namespace CommandLine
