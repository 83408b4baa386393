#pragma once

#include "Defragmenter/DefragContentHandler.h"
#include "Defragmenter/DefragHandlerFactory.h"

#include <cstdint>
#include <memory>

namespace ContentRecognition::Heif {

// The HEIF picture format of the reassembly manager: a picture starts at an
// "ftyp" atom with an image major brand that begins a 4096-byte unit of the
// device. Listed after the movies, so that at such a position it is asked
// instead of them (they leave still pictures alone). Scan thread only.
class DefragContentHandlerHeif : public DefragContentHandler {
 public:
  // The largest run of foreign data searched for before a failing unit.
  static constexpr std::uint64_t kMaxGapLength = 16u << 20;

  using DefragContentHandler::DefragContentHandler;

  std::uint64_t findNextHeader(Utils::DataView& view, std::uint64_t begin, std::uint64_t end) override;
  std::shared_ptr<DefragContentAnalyzer> createAnalyzer(std::uint64_t position) override;
  void registerSearchPatterns(std::shared_ptr<Utils::DataViewSearchDb> /*db*/) override {}
  // A picture the file system gives whole is the recognizers'.
  bool leavesKnownFilesToRecognizers() const override { return true; }
};

// The entry of the program's list of reassembly formats.
DefragHandlerFactory heifHandlerFactory();

}  // namespace ContentRecognition::Heif
