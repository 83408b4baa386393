#pragma once

#include "Foundation/SaturatingMath.h"

#include <cstdint>
#include <memory>

namespace Utils {
class DataView;
class DataViewSearchDb;
}  // namespace Utils

namespace ContentRecognition {

class DefragContentAnalyzer;
class DefragManager;

// One reassembly format for a whole scan: registers the byte patterns of its
// headers, finds where a file of its format may start and creates an analyzer
// there. Created by the manager (shared ownership) and used on the scan
// thread only.
class DefragContentHandler {
 public:
  // The manager is not owned and outlives the handler.
  explicit DefragContentHandler(DefragManager& manager) : FManager(manager) {}
  virtual ~DefragContentHandler() = default;
  DefragContentHandler(const DefragContentHandler&) = delete;
  DefragContentHandler& operator=(const DefragContentHandler&) = delete;

  // The lowest p in [begin, end) where a file of this format may start, all
  // bits set when there is none. Files start on a grid (findOnGrid): only
  // the grid's positions are read, not every byte between them.
  virtual std::uint64_t findNextHeader(Utils::DataView& view, std::uint64_t begin, std::uint64_t end) = 0;
  // A new analyzer over the manager's view at position, with this handler's
  // maximum gap length and verbose flag and the manager's reassembly unit.
  virtual std::shared_ptr<DefragContentAnalyzer> createAnalyzer(std::uint64_t position) = 0;
  // Whether the format's assembleFile depends on nothing but the bytes from
  // its header on, so that its analyzers may be assembled on other threads
  // (createAnalyzerOver). False by default.
  virtual bool assemblesAnywhere() const { return false; }
  // Whether its files are put together from parts looked for anywhere on
  // the device (a movie's index apart from its media data). At the first
  // byte of a file known whole (KnownFileData) that search is of no use:
  // no such file is assembled there. False by default.
  virtual bool joinsPartsFromAnywhere() const { return false; }
  // Whether a file the content recognizers find at a known file's first
  // byte is taken there instead of one assembled from its header: what
  // would be assembled is that file's own data, which the file system
  // gives whole, and the recognizers tell its kind apart. Where none of
  // them takes the file, it is assembled as anywhere. False by default.
  virtual bool leavesKnownFilesToRecognizers() const { return false; }
  // The analyzer createAnalyzer makes, over `view` instead: a view of the
  // same bytes that another thread reads through. Null unless
  // assemblesAnywhere. Any thread.
  virtual std::shared_ptr<DefragContentAnalyzer> createAnalyzerOver(Utils::DataView& /*view*/,
                                                                    std::uint64_t /*position*/) const {
    return nullptr;
  }
  // Registers the patterns that searches through the view (view.find: the
  // analyzers', the scan's recognizers') may ask for; called once.
  virtual void registerSearchPatterns(std::shared_ptr<Utils::DataViewSearchDb> db) = 0;

  // Stored rounded down to a multiple of 4096.
  void setMaxGapLength(std::uint64_t bytes) { FMaxGapLength = Utils::roundDown(bytes, 4096); }
  std::uint64_t maxGapLength() const { return FMaxGapLength; }
  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }
  bool verboseDebug() const { return FVerboseDebug; }

 protected:
  DefragManager& manager() const { return FManager; }

 private:
  DefragManager& FManager;
  bool FVerboseDebug = false;
  std::uint64_t FMaxGapLength = 0;
};

}  // namespace ContentRecognition
