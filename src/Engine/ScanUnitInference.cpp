// The reassembly unit where no file system gives one: a look at the files
// the content scan accepts in the device's first bytes, before the scan
// that reassembles (ReassemblyUnitInference.h holds the rule).
#include "Engine/Scan.h"

#include "BlockIO/DataView.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "Engine/ReassemblyUnitInference.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace VX {

using namespace ErrorCodes;

namespace {

// How much of the device the look reads: enough for dozens of files on any
// card, little beside a whole scan (and the read cache keeps it for the
// scan that follows).
constexpr std::uint64_t unitInferenceBytes = 64ull << 20;

}  // namespace

std::uint32_t Scan::inferReassemblyUnit(Utils::DataView& view, std::uint32_t fallback) {
  const std::uint64_t blockSize = view.blockSize();
  if (blockSize == 0) return fallback;
  const std::uint64_t endBlock = std::min<std::uint64_t>(view.blockCount(), unitInferenceBytes / blockSize);
  if (endBlock == 0) return fallback;
  // The files accepted there, as [first byte, end) in the view; reassembly
  // off, so that only the recognizers' own verdicts count.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> files;
  if (FContentAnalyzer.setDefragEnabled(false) != resOK) return fallback;
  if (FContentAnalyzer.beginScan(view, 0, endBlock, FSettings.FSectorBeginOffset,
                                 FSettings.FSectorEndOffset) != resOK) return fallback;
  ContentRecognition::RecognizedFile file;
  const auto take = [&] {
    while (FContentAnalyzer.popRecognizedFile(file))
      if (!file.extents.empty())
        files.emplace_back(file.extents.front().begin(), file.extents.at(file.extents.size() - 1).end());
  };
  while (!FContentAnalyzer.isFinished() && !stopRequested()) {
    const EResult stepped = FContentAnalyzer.scanNextBlock();
    take();
    if (stepped != resOK) break;
  }
  (void)FContentAnalyzer.closeOpenFiles(FContentAnalyzer.currentProgress());  // resInactive after a failure's end
  take();
  (void)FContentAnalyzer.endScan();
  // A file found inside another (a picture's thumbnail on a sector start)
  // says nothing of the layout: only the outermost files' starts count.
  std::sort(files.begin(), files.end());
  std::vector<std::uint64_t> starts;
  std::uint64_t coveredTo = 0;
  for (const auto& [begin, end] : files) {
    if (!starts.empty() && begin < coveredTo) continue;
    starts.push_back(begin);
    coveredTo = std::max(coveredTo, end);
  }
  const ReassemblyUnitInference inferred = VX::inferReassemblyUnit(starts, fallback, fallback);
  if (inferred.Inferred)
    LOG_INFO << "Reassembly unit " << inferred.Unit << " inferred: " << inferred.Aligned << " of " << inferred.Starts
             << " files found in the first " << (endBlock * blockSize >> 20) << " MiB begin on a multiple of it";
  else
    LOG_INFO << "Reassembly unit " << fallback << ": no file system gives one, and " << inferred.Starts
             << " files found in the first " << (endBlock * blockSize >> 20) << " MiB are too few to infer one from";
  return inferred.Unit;
}

}  // namespace VX
