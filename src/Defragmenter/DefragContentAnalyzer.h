#pragma once

#include "BlockIO/SubsetDataView.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/FileLayout.h"
#include "FileInfo/FileTypes.h"

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class Extent;
}

namespace ContentRecognition {

// One candidate file of a reassembly format. The analyzer is itself the view
// the file is read through: offset 0 is the candidate header and
// beginOffset() its position in the device view; its layout's positions are
// offsets in this view. Used on the scan thread only.
//
// Calling order: assembleFile once, then any of applyAllocation,
// adoptLayout, resolveFallback, layout and fileType.
class DefragContentAnalyzer : public Utils::SubsetDataView {
 public:
  // The view covers [position, device byte size); the device is not owned.
  // `unit` is the reassembly unit of the scan.
  DefragContentAnalyzer(Utils::DataView& device, std::uint64_t position, std::uint64_t maxGapLength,
                        DefragBlockSize unit);
  ~DefragContentAnalyzer() override = default;

  // 0: exact, the layout is complete and is the file; 1: recognised, but
  // gaps are still open; 2: no file of this format starts here. Before 0 or 1
  // the layout is filled. Implementations catch everything (read errors of
  // the view included) and answer 2.
  virtual std::uint8_t assembleFile() = 0;
  // The assembled file's type; asked only after assembleFile.
  virtual FileInf::EFileType fileType() const = 0;
  // The layout is the analyzer's guess even when complete (a movie whose gap
  // inside a frame may be two): the file is delivered marked unconfirmed.
  virtual bool unconfirmed() const { return false; }

  const FileLayout& layout() const { return FLayout; }
  void adoptLayout(const FileLayout& layout) { FLayout = layout; }

  // `relative` (offsets in this view) belongs to another file. 2: nothing
  // changed; 0: the layout is now complete; 1: improved, still incomplete.
  std::uint8_t applyAllocation(const Utils::Extent& relative);
  // Every gap still open goes to its earliest possible offset.
  void resolveFallback() { FLayout.fixGapsAtEarliestOffset(); }

  std::uint64_t maxGapLength() const { return FMaxGapLength; }
  DefragBlockSize defragBlockSize() const { return FUnit; }
  bool verboseDebug() const { return FVerboseDebug; }
  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }

  // The view's fields, then "FLayout".
  void log(Log::ObjectLogger& logger) const override;

 protected:
  FileLayout FLayout;

 private:
  bool FVerboseDebug = false;
  std::uint64_t FMaxGapLength;
  DefragBlockSize FUnit;
};

}  // namespace ContentRecognition
