#pragma once

#include "Defragmenter/DefragContentHandler.h"
#include "Defragmenter/DefragHandlerFactory.h"
#include "Defragmenter/QuickTime/IndexVerdicts.h"

#include <cstdint>
#include <memory>

namespace ContentRecognition::QuickTime {

// The QuickTime/MP4 format of the reassembly manager: a movie starts at an
// "mdat", "ftyp" or "moov" atom that begins a 4096-byte unit of the device;
// whether it is one is the analyzer's to find out. Scan thread only.
class DefragContentHandlerQuickTime : public DefragContentHandler {
 public:
  // The largest gap a movie may hold, and how far behind its media data the
  // strategies search for the rest of it.
  static constexpr std::uint64_t kMaxGapLength = 0x40000000;

  using DefragContentHandler::DefragContentHandler;

  std::uint64_t findNextHeader(Utils::DataView& view, std::uint64_t begin, std::uint64_t end) override;
  std::shared_ptr<DefragContentAnalyzer> createAnalyzer(std::uint64_t position) override;
  // "mdat", "moov", "ftyp", "pnot" and "wide", which the analyzers search
  // for behind a movie's parts.
  void registerSearchPatterns(std::shared_ptr<Utils::DataViewSearchDb> db) override;
  // A movie's index and media data are searched for apart.
  bool joinsPartsFromAnywhere() const override { return true; }

 private:
  // Shared by this run's analyzers: each movie index is judged once.
  std::shared_ptr<IndexVerdicts> FIndexVerdicts = std::make_shared<IndexVerdicts>();
};

// The entry of the program's list of reassembly formats.
DefragHandlerFactory quickTimeHandlerFactory();

}  // namespace ContentRecognition::QuickTime
