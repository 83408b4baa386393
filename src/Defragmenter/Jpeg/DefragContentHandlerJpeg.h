#pragma once

#include "Defragmenter/DefragContentHandler.h"
#include "Defragmenter/DefragHandlerFactory.h"

#include <cstdint>
#include <memory>

namespace ContentRecognition::Jpeg {

// The JPEG format of the reassembly manager: a JPEG starts where FF D8 FF
// begins a unit of the device, 4096 bytes or its region's smaller unit (an
// image embedded elsewhere, a thumbnail for one, is never a starting point). Scan thread only, but for
// createAnalyzerOver.
class DefragContentHandlerJpeg : public DefragContentHandler {
 public:
  // The largest gap a JPEG may hold.
  static constexpr std::uint64_t kMaxGapLength = 0x40000000;

  using DefragContentHandler::DefragContentHandler;

  std::uint64_t findNextHeader(Utils::DataView& view, std::uint64_t begin, std::uint64_t end) override;
  std::shared_ptr<DefragContentAnalyzer> createAnalyzer(std::uint64_t position) override;
  // A JPEG's assembly reads only its own bytes: it may run on any thread.
  bool assemblesAnywhere() const override { return true; }
  // Checking a named photo's coded data cost four fifths of a camera
  // card's scan, for a file the file system gives whole.
  bool leavesKnownFilesToRecognizers() const override { return true; }
  std::shared_ptr<DefragContentAnalyzer> createAnalyzerOver(Utils::DataView& view,
                                                            std::uint64_t position) const override;
  // FF D8 FF: a recognizer's search for it (a raw file's preview) goes
  // through the search cache the manager attaches to the scanned view.
  void registerSearchPatterns(std::shared_ptr<Utils::DataViewSearchDb> db) override;
};

// The entry of the program's list of reassembly formats.
DefragHandlerFactory jpegHandlerFactory();

}  // namespace ContentRecognition::Jpeg
