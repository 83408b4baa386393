// The reassembly unit of each region of the device: each volume's cluster
// size inside it, and between volumes (or on a device no file system
// describes) a unit inferred from a look at the files the content scan
// accepts at the region's start, before the scan that reassembles
// (ReassemblyUnitInference.h holds the rule).
#include "Engine/Scan.h"

#include "BlockIO/DataView.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Engine/ReassemblyUnitInference.h"
#include "FileSystems/Analyzers/FirstVolumeCluster.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

namespace VX {

using namespace ErrorCodes;

namespace {

// Reassembly's step when the device says nothing smaller.
constexpr std::uint32_t defaultReassemblyUnit = 0x4000;
// How much of a region the look reads: enough for dozens of files on any
// card, little beside a whole scan (and the read cache keeps it for the
// scan that follows).
constexpr std::uint64_t unitInferenceBytes = 64ull << 20;
// The looks of one scan together read no more than this: a disk of many
// small gaps is not read twice over. Regions past it keep the fallback.
constexpr std::uint64_t unitInferenceBudget = 256ull << 20;
// A gap smaller than this (the alignment gap before a first partition, the
// slack after a volume) holds too few files to say anything.
constexpr std::uint64_t leastInferredRegion = 1ull << 20;

// Clusters from 16 KiB on are multiples of the default step, which keeps
// its fewer trials.
std::uint32_t clusterUnit(std::uint32_t cluster) {
  return std::has_single_bit(cluster) && cluster < defaultReassemblyUnit ? cluster : defaultReassemblyUnit;
}

}  // namespace

ContentRecognition::ReassemblyUnits Scan::chooseReassemblyUnit(Utils::DataView& view) {
  // A file system cuts files at its cluster size, counted from the file's
  // first byte; gaps are tried in steps of the unit, so a file of a volume
  // of 4 KiB clusters (what mkfs.vfat and most formatters give cards of
  // 256 MiB to 8 GiB) is rebuilt only with a unit of 4 KiB. Each volume
  // has its own; where no file system says, the files' own alignment does
  // (a raw image, a card whose boot sectors are lost, the space between
  // volumes).
  const std::uint32_t asked = FSettings.FReassemblyUnit;
  if (std::has_single_bit(asked)) return ContentRecognition::ReassemblyUnits(asked);
  const std::uint64_t viewBytes = view.byteSize();
  std::vector<FileSystems::VolumeCluster> volumes = FVolumeClusters;
  if (volumes.empty()) volumes = FileSystems::volumeClusterSizes(view);
  std::erase_if(volumes, [viewBytes](const FileSystems::VolumeCluster& v) { return v.Begin >= viewBytes; });
  std::sort(volumes.begin(), volumes.end(),
            [](const auto& a, const auto& b) { return std::pair(a.Begin, a.End) < std::pair(b.Begin, b.End); });
  if (volumes.empty()) {
    // The look's bound holds here too: scanning the whole device for it read
    // a disk with no file system twice, the second time only to find again
    // what the first scan found.
    const std::uint64_t looked = std::min(viewBytes, unitInferenceBytes);
    const std::uint32_t unit = inferReassemblyUnit(view, 0, looked, defaultReassemblyUnit);
    LOG_DEBUG << "Reassembly unit " << ContentRecognition::DefragBlockSize(unit).bytes() << " (chosen: " << unit << ")";
    return ContentRecognition::ReassemblyUnits(unit);
  }

  // Outside every volume, and where a gap says nothing, the first volume's
  // unit holds, as it did for the whole device before gaps were looked at.
  const std::uint32_t fallback = clusterUnit(volumes.front().ClusterSize);
  ContentRecognition::ReassemblyUnits units(fallback);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
  std::uint64_t covered = 0;
  for (const FileSystems::VolumeCluster& volume : volumes) {
    const std::uint64_t end = std::min(volume.End, viewBytes);
    units.add(volume.Begin, end, clusterUnit(volume.ClusterSize));
    LOG_INFO << "Reassembly unit " << clusterUnit(volume.ClusterSize) << " for bytes " << volume.Begin << " to " << end
             << ": a volume of " << volume.ClusterSize << "-byte clusters";
    if (volume.Begin > covered) gaps.emplace_back(covered, volume.Begin);
    covered = std::max(covered, end);
  }
  if (viewBytes > covered) gaps.emplace_back(covered, viewBytes);
  std::uint64_t budget = unitInferenceBudget;
  for (const auto& [begin, end] : gaps) {
    if (end - begin < leastInferredRegion || budget == 0 || stopRequested()) continue;
    const std::uint64_t looked = std::min({end - begin, unitInferenceBytes, budget});
    budget -= looked;
    const std::uint32_t unit = inferReassemblyUnit(view, begin, begin + looked, fallback);
    if (unit != fallback) units.add(begin, end, unit);
  }
  return units;
}

std::uint32_t Scan::inferReassemblyUnit(Utils::DataView& view, std::uint64_t begin, std::uint64_t end,
                                              std::uint32_t fallback) {
  const std::uint64_t blockSize = view.blockSize();
  if (blockSize == 0) return fallback;
  const std::uint64_t beginBlock = (begin + blockSize - 1) / blockSize;
  const std::uint64_t endBlock = std::min<std::uint64_t>(view.blockCount(), end / blockSize);
  if (endBlock <= beginBlock) return fallback;
  // The files accepted there, as [first byte, end) in the view; reassembly
  // off, so that only the recognizers' own verdicts count.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> files;
  if (FContentAnalyzer.setDefragEnabled(false) != resOK) return fallback;
  if (FContentAnalyzer.beginScan(view, beginBlock, endBlock, FSettings.FSectorBeginOffset,
                                 FSettings.FSectorEndOffset) != resOK)
    return fallback;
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
  for (const auto& [first, last] : files) {
    if (!starts.empty() && first < coveredTo) continue;
    starts.push_back(first);
    coveredTo = std::max(coveredTo, last);
  }
  const ReassemblyUnitInference inferred = VX::inferReassemblyUnit(starts, defaultReassemblyUnit, fallback);
  const std::uint64_t lookedFrom = beginBlock * blockSize, lookedTo = endBlock * blockSize;
  if (inferred.Inferred)
    LOG_INFO << "Reassembly unit " << inferred.Unit << " inferred for bytes " << lookedFrom << " on: "
             << inferred.Aligned << " of " << inferred.Starts << " files found in its first "
             << ((lookedTo - lookedFrom) >> 20) << " MiB begin on a multiple of it";
  else
    LOG_INFO << "Reassembly unit " << fallback << " for bytes " << lookedFrom << " on: no file system gives one, and "
             << inferred.Starts << " files found in its first " << ((lookedTo - lookedFrom) >> 20)
             << " MiB are too few to infer one from";
  return inferred.Unit;
}

}  // namespace VX
