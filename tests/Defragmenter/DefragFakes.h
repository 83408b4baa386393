#pragma once

// Scripted reassembly handlers and analyzers for tests of the reassembly
// bases, the manager and the content scan with reassembly.

#include "BlockIO/DataView.h"
#include "BlockIO/DataViewSearchDb.h"
#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/DefragContentHandler.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/FileLayout.h"
#include "FileInfo/FileTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DefragFakes {

// What an analyzer at one position does: its answer to assembleFile, the
// layout it leaves (offsets relative to the position) and its file type.
struct Script {
  std::uint8_t result = 2;
  ContentRecognition::FileLayout layout;
  FileInf::EFileType fileType = FileInf::ftExifJPEG;
};

class FakeAnalyzer : public ContentRecognition::DefragContentAnalyzer {
 public:
  FakeAnalyzer(Utils::DataView& device, std::uint64_t position, std::uint64_t maxGapLength,
               ContentRecognition::DefragBlockSize unit, Script script)
      : DefragContentAnalyzer(device, position, maxGapLength, unit), FScript(std::move(script)) {}

  std::uint8_t assembleFile() override {
    FLayout = FScript.layout;
    return FScript.result;
  }
  FileInf::EFileType fileType() const override { return FScript.fileType; }

 private:
  Script FScript;
};

// Finds headers at the positions of its scripts; records its calls as
// "<name> find <begin> <end>" and "<name> analyze <position>".
class FakeHandler : public ContentRecognition::DefragContentHandler {
 public:
  FakeHandler(ContentRecognition::DefragManager& manager, std::string name, std::map<std::uint64_t, Script> scripts,
              std::vector<std::string>& events, bool joinsParts = false, bool leavesToRecognizers = false)
      : DefragContentHandler(manager), FName(std::move(name)), FScripts(std::move(scripts)), FEvents(events),
        FJoinsParts(joinsParts), FLeavesToRecognizers(leavesToRecognizers) {}

  std::uint64_t findNextHeader(Utils::DataView& /*view*/, std::uint64_t begin, std::uint64_t end) override {
    FEvents.push_back(FName + " find " + std::to_string(begin) + " " + std::to_string(end));
    const auto it = FScripts.lower_bound(begin);
    return it != FScripts.end() && it->first < end ? it->first : ~std::uint64_t{0};
  }
  std::shared_ptr<ContentRecognition::DefragContentAnalyzer> createAnalyzer(std::uint64_t position) override {
    FEvents.push_back(FName + " analyze " + std::to_string(position));
    const auto it = FScripts.find(position);
    auto analyzer = std::make_shared<FakeAnalyzer>(manager().view(), position, maxGapLength(),
                                                   manager().defragBlockSize(),
                                                   it == FScripts.end() ? Script() : it->second);
    analyzer->setVerboseDebug(verboseDebug());
    return analyzer;
  }
  void registerSearchPatterns(std::shared_ptr<Utils::DataViewSearchDb> db) override {
    FEvents.push_back(FName + " register");
    db->registerPattern(FName.data(), static_cast<std::uint32_t>(FName.size()));
  }
  bool joinsPartsFromAnywhere() const override { return FJoinsParts; }
  bool leavesKnownFilesToRecognizers() const override { return FLeavesToRecognizers; }

 private:
  std::string FName;
  std::map<std::uint64_t, Script> FScripts;
  std::vector<std::string>& FEvents;
  bool FJoinsParts;
  bool FLeavesToRecognizers;
};

inline ContentRecognition::DefragHandlerFactory fakeHandler(std::string name, std::map<std::uint64_t, Script> scripts,
                                                            std::vector<std::string>& events,
                                                            std::uint64_t maxGapLength = 0x40000000,
                                                            bool joinsParts = false, bool leavesToRecognizers = false) {
  return {[name, scripts, &events, joinsParts, leavesToRecognizers](ContentRecognition::DefragManager& manager) {
            return std::make_shared<FakeHandler>(manager, name, scripts, events, joinsParts, leavesToRecognizers);
          },
          maxGapLength};
}

}  // namespace DefragFakes
