#include "Recovery/ScanOptions.h"

#include "Engine/Korvex.h"

namespace VXApp {

namespace {

struct Levels {
  std::uint32_t FLayout;
  std::uint32_t FVolume;
};

Levels levelsOf(int mode) {
  switch (mode) {
    case smFileSystemUndelete: return {1, 0};
    case smFileSystemExtended: return {2, 2};
    // Normal, and the merged scan: boot sectors lost near the start are
    // looked for, the whole data areas walked.
    default: return {1, 1};
  }
}

bool isFileSystemMode(int mode) {
  return mode == smFileSystemUndelete || mode == smFileSystemNormal || mode == smFileSystemExtended;
}

}  // namespace

bool isMergedScan(const ScanOptions& options) { return !isFileSystemMode(options.FMode) && options.FFileSystems; }

ErrorCodes::EResult applyScanOptions(VX::Korvex& engine, const ScanOptions& options) {
  ErrorCodes::EResult refused = ErrorCodes::resOK;
  const auto keep = [&refused](ErrorCodes::EResult result) {
    if (refused == ErrorCodes::resOK) refused = result;
  };
  const bool fileSystemMode = isFileSystemMode(options.FMode);
  const bool merged = isMergedScan(options);
  keep(engine.setScanMode(fileSystemMode ? 1 : 0));
  keep(engine.setMergedScan(merged));
  if (!fileSystemMode) keep(engine.setContentOverlapping(options.FMode != smContentNonOverlapping));
  if (fileSystemMode || merged) {
    const Levels levels = levelsOf(options.FMode);
    keep(engine.setDeletedFilesOnly(options.FDeletedOnly));
    const bool full = options.FLayoutSearch == lsFull || levels.FLayout >= 2;
    keep(engine.setLayoutAnalysisLevel(full ? 2 : levels.FLayout));
    keep(engine.setFullLayoutSearchWhenNeeded(!full && options.FLayoutSearch == lsWhenNeeded));
    keep(engine.setVolumeAnalysisLevel(levels.FVolume));
  }
  // A file-system mode does not reassemble; the switch stays for the next
  // content scan.
  if (!fileSystemMode) engine.setFragmentedEnabled(options.FReassembly);
  engine.setReassemblyUnit(options.FReassemblyUnit);
  if (options.FCacheBytes != 0) keep(engine.setCacheMemoryLimit(options.FCacheBytes));
  engine.setScanThreads(options.FThreads);
  keep(engine.setNamedFileFilter(merged && options.FNamedFilesByType));
  if (options.FEnabledTypes) {
    for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) {
      const VX::EFileType type = engine.getFileType(i);
      engine.setFileTypeEnabled(type, options.FEnabledTypes->count(type) != 0);
    }
  }
  return refused;
}

}  // namespace VXApp
