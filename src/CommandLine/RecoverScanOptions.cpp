#include "CommandLine/RecoverScanOptions.h"

#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"

#include <map>

namespace CommandLine {

VXApp::ScanOptions scanOptionsOf(const VX::Korvex& engine, const RecoverOptions& options, std::string& unknownType) {
  VXApp::ScanOptions scan;
  scan.FMode = VXApp::smContentOverlapping;
  scan.FFileSystems = options.FFileSystems;
  scan.FDeletedOnly = options.FDeletedOnly;
  scan.FLayoutSearch = options.FFsSearch == RecoverOptions::EFsSearch::quick  ? VXApp::lsQuick
                       : options.FFsSearch == RecoverOptions::EFsSearch::full ? VXApp::lsFull
                                                                              : VXApp::lsWhenNeeded;
  scan.FReassembly = options.FReassembly;
  scan.FCacheBytes = options.FCacheMiB * 1024u * 1024u;
  scan.FThreads = options.FThreads;
  if (!options.FTypes.empty()) {
    std::map<std::string, VX::EFileType> known;
    for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i)
      known.emplace(VX::fileTypeName(engine.getFileType(i)), engine.getFileType(i));
    scan.FEnabledTypes.emplace();
    for (const std::string& name : options.FTypes) {
      const auto found = known.find(name);
      if (found == known.end()) {
        unknownType = name;
        return scan;
      }
      scan.FEnabledTypes->insert(found->second);
    }
  }
  return scan;
}

}  // namespace CommandLine
