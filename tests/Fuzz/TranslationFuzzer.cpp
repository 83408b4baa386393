// The readers of the language folder's files over the input as XML: a
// language file into a translation (whose strings without code are then
// expanded), "lng.def" into the definitions and "lng.smp" into the samples
// of a translation manager.

#include "Foundation/LogDispatcher.h"
#include "Translation/Translation.h"
#include "Translation/TranslationManager.h"
#include "XML/Document.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::globalLevel = 5;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  XML::Document document;
  if (!document.parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  const XML::Element root = document.rootElement();
  Translation::TranslationManager manager(nullptr);
  manager.setSamplesPerString(3);
  Translation::Translation translation(manager);
  if (translation.loadFromXML(root)) {
    Translation::VariableSet vars;
    vars.add("Count", 2);
    // Code would run Lua, whose time limit is for labels, not for fuzzing;
    // references reach other strings, so any code keeps the whole file out.
    bool code = false;
    for (const auto& [id, entry] : translation.getEntries()) code = code || entry->rawdata().find("${") != std::string::npos;
    for (const auto& [id, entry] : translation.getEntries()) {
      if (!code) translation.expand(id, vars);
    }
  }
  // Refused or taken: only a crash or a bad read counts.
  (void)manager.readDefinitions(root);
  (void)manager.readSamples(root);
  return 0;
}
